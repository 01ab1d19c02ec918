// The slices the fake GIP SDK writes into a CT volume folder: small CT images made by dcmtk.
#pragma once

#include <string>

// Slice Index of a 4 x 4 volume of the patient "Doe^Ann"; false when dcmtk could not write it.
bool WriteFakeSlice(const std::string& FileName, int Index);
