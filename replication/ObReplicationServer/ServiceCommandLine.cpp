/*
 * Reads the arguments from left to right into one instance name; a later option replaces an
 * earlier one, and the first bad argument ends the parse with an exception.
 */
#include "replication/ObReplicationServer/ServiceCommandLine.h"

#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

std::string WithoutQuotes(std::string text)
{
    // A lone quote is both front and back; the length check keeps it as text.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

TServiceCommandLine ParseServiceCommandLine(const std::vector<std::string>& arguments)
{
    TServiceCommandLine result;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--instance") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                throw EServiceCommandLine("Option --instance needs a name");
            result.InstanceName = arguments[++i];
        } else if (argument.rfind("--instance=", 0) == 0) {
            // The prefix is 11 characters long, so "--instance=Main" leaves "Main".
            result.InstanceName = argument.substr(11);
            if (result.InstanceName.empty()) throw EServiceCommandLine("Option --instance needs a name");
        } else if (argument.size() >= 2 && (argument[0] == '/' || argument[0] == '-') && argument[1] == 's') {
            // Cuts the two switch characters; "/s" alone leaves an empty name, which is accepted
            // here.
            result.InstanceName = WithoutQuotes(argument.substr(2));
        } else {
            throw EServiceCommandLine(Format("Unknown argument '%s'", argument));
        }
    }
    return result;
}

}  // namespace orbenta
