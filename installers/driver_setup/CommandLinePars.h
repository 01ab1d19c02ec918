// The setup program's command line: options begin with "-" or "/" ("/" only where the argument is
// no absolute path: see the .cpp). "-Name=value" (the "=" at the
// third character or later) is split there, a value in matching double or single quotes losing
// them; an option without one takes the next argument as its value unless that is an option too;
// an argument without a pending option is an entry with an empty name.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orbenta {

struct TCommandLinePar {
    std::string Name;
    std::string Value;
    bool operator==(const TCommandLinePar&) const = default;
};

class TCommandLinePars {
public:
    // Args without the program's own name.
    explicit TCommandLinePars(const std::vector<std::string>& Args);

    int Count() const { return static_cast<int>(items_.size()); }
    const TCommandLinePar& Item(int Index) const { return items_.at(static_cast<size_t>(Index)); }
    const std::vector<TCommandLinePar>& Items() const { return items_; }
    // The value of the first parameter named Name (without regard to letter case).
    std::optional<std::string> Find(const std::string& Name) const;

private:
    std::vector<TCommandLinePar> items_;
};

}  // namespace orbenta
