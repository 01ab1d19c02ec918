// The stand-in vendor libraries of the camera tests keep what the tests script in a state reached
// through an entry point of their own: the library opened where the program's loading finds it
// (the program's library folder), its state reset.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/win/ProgramFiles.h"

namespace orbenta::testing {

// Library receives the handle (nullptr on failure), which the test closes when it ends; the
// library stays loaded while it is open.
template <class TState>
TState* OpenFakeLibraryState(const std::string& FileName, const char* Entry, void*& Library)
{
    const std::string path = ProgramLibraryFolder() + "/" + FileName;
    Library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(nullptr, Library) << dlerror();
    if (Library == nullptr) return nullptr;
    auto entry = reinterpret_cast<TState* (*)()>(dlsym(Library, Entry));
    EXPECT_NE(nullptr, entry) << Entry;
    if (entry == nullptr) return nullptr;
    TState* state = entry();
    *state = TState{};
    return state;
}

}  // namespace orbenta::testing
