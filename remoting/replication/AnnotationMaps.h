// The annotations and the cloud-analysis state of an image as value sets, as replication sends
// them in the image data's custom area ("Ob3DbAnnotations", "SecondOpinionData").
//
// Values come from the other site: every memory value is read by its real size.
#pragma once

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "model/annotations/AnnotItem.h"
#include "model/records/SecondOpinionData.h"

namespace orbenta {

class TPerValAnnotationsConvertor {
public:
    // Clears values, then one unnamed set per annotation item, in list order.
    static void AnnotationsToValues(TAnnotations& annotations, IPersistentValues& values);
    // Clears the list, then one item per member set whose "AiFieldType" the list can create;
    // other members are skipped.
    static void ValuesToAnnotations(IPersistentValues& values, TAnnotations& annotations);
};

class TPerValSecondOpinionDataConvertor {
public:
    static void DataToValues(const TSecondOpinionData& data, IPersistentValues& values);
    static void ValuesToData(IPersistentValues& values, TSecondOpinionData& data);
};

}  // namespace orbenta
