// What the tooth selector asks of the main window: the open patient, the role check of its
// properties entry, and opening images in the compare area from the current photo list. The main
// window implements it; tests use a recording double. Main thread only.
#pragma once

#include <cstdint>

namespace orbenta {

class TPatientData;

class IToothSelectHost {
public:
    virtual ~IToothSelectHost() = default;

    // The open patient; none when no patient is open.
    virtual TPatientData* CurrentPatient() = 0;
    // The current role may use the numbered role function.
    virtual bool IsFunctionAllowed(int32_t Function) = 0;
    // Finds the image with the version number in the current photo list, without selecting it,
    // and opens it in the compare area; false (nothing done) when the list does not hold it.
    virtual bool OpenListedPhoto(int32_t VNumber) = 0;
    // Empties the compare area, forgets the patient's saved image-area view and gives the area
    // the layout.
    virtual void ResetCompareArea(int32_t Layout) = 0;
    // The number of windows of the compare area's current layout.
    virtual int32_t CompareWindowCount() = 0;
    // Stores the open patient's record; failures are shown only with ShowErrors.
    virtual void SavePatientRecord(bool ShowErrors) = 0;
};

}  // namespace orbenta
