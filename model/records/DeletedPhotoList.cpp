/*
 * Keeps deleted image ids as an ordered set that converts to and from delimited text, with AddId
 * dropping repeats.
 */
#include "model/records/DeletedPhotoList.h"

namespace orbenta {

void TDeletedPhotoList::AddId(const std::string& Id)
{
    for (int i = 0; i < TStringList::Count(); ++i)
        if (Strings(i) == Id) return;
    TStringList::Add(Id);
}

std::string TDeletedPhotoList::GetText()
{
    std::string text;
    for (int i = 0; i < TStringList::Count(); ++i) {
        if (i > 0) text += ';';
        text += Strings(i);
    }
    return text;
}

void TDeletedPhotoList::SetIdsText(std::string_view Text)
{
    // Parsed before the clearing, so Text may point into this list. "A;B,A" leaves A and B.
    TStringList ids;
    ExtractStrings("\t,;", " ", Text, ids);
    TStringList::Clear();
    for (int i = 0; i < ids.Count(); ++i) AddId(ids[i]);
}

}  // namespace orbenta
