// The C entries of the vendor's two Trophy libraries, as the drivers bind them and as the fakes of
// the tests export them. Texts a library answers stay its own, valid until its next call.
#pragma once

#include <cstdint>

extern "C" {

// acquisition.so: XML commands in, XML answers out.
using TAcquisitionDllInit = int32_t (*)(int32_t Reserved);
using TAcquisitionDllRelease = void (*)(int32_t Reserved);
// 1 with *Value set when the library knows Key ("dllversion", "apiversion").
using TAcquisitionInfo = int32_t (*)(const char* Key, const char** Value);
using TAcquisitionXMLCreate = intptr_t (*)();
using TAcquisitionXMLSet = void (*)(intptr_t Handle, const char* Xml);
// The answer's handle, 0 on failure.
using TAcquisition = intptr_t (*)(intptr_t Request);
using TAcquisitionXMLGet = const char* (*)(intptr_t Handle);
using TAcquisitionXMLDestroy = void (*)(intptr_t Handle);

// TaskQueue.so: the reconstruction service.
using TTaskQueueProtcolVersion = int32_t (*)();
using TTaskQueueIsAvailable = int32_t (*)();
using TTaskQueueSuspend = int32_t (*)();
using TTaskQueueResume = int32_t (*)();
using TTaskQueueAddReconstruction = const char* (*)(const char* OutputFolder, const char* InputFolder);
using TTaskQueueIsValidTaskId = int32_t (*)(const char* TaskId);
using TTaskQueueGetLastTaskId = const char* (*)();
using TTaskQueueGetTaskProgress = double (*)(const char* TaskId);
using TTaskQueueGetTaskStatus = int32_t (*)(const char* TaskId);
using TTaskQueueGetOutputPath = const char* (*)(const char* TaskId);
}
