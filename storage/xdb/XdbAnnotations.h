// The annotations and the cloud-analysis data of an Xdb image record: section "Annotations" with
// the count, one section "Annotation<i>" per item named by its "AnnotationType", and section
// "SecondOpinion". Both always write every key (no skip-defaults).
#pragma once

namespace orbenta {

class TAnnotations;
class TCustomIniFile;
class TSecondOpinionData;

class TXdbAnnotationsReader {
public:
    // Clears the list, then appends one item per section whose type it knows (compared without
    // letter case); a section of another or no type is skipped. A free implant outline with more
    // than 150 segments or points stops reading its outline, shows "Implant object has bad data."
    // and gets the default dimensions and outline; the item is still added.
    void ReadAnnotations(const TCustomIniFile& Record, TAnnotations& List) const;
};

class TXdbAnnotationsWriter {
public:
    // Every item gets its section (emptied first); an item of a kind without a type name keeps an
    // empty one and is still counted.
    void WriteAnnotations(TCustomIniFile& Record, TAnnotations& List) const;
};

class TXdbSecondOpinionDataReader {
public:
    // The data is cleared first; unknown state or command names leave the cleared values.
    void ReadSecondOpinion(const TCustomIniFile& Record, TSecondOpinionData& Data) const;
};

class TXdbSecondOpinionDataWriter {
public:
    // Empty data removes the section.
    void WriteSecondOpinion(TCustomIniFile& Record, const TSecondOpinionData& Data) const;
};

}  // namespace orbenta
