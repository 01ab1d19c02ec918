// The names the fake Trophy libraries of the tests read their script and record their calls by.
//
// acquisition.so, script (OB_FAKE_TROPHY_SCRIPT), one directive a line:
//   init 0                          AcquisitionDllInit fails
//   info <key> <value>              AcquisitionInfo knows key
//   noanswer                        Acquisition answers no handle
//   status <command|*> <code> [message]   the status of a command's answers (default code 0)
//   device <id> <sensor type>...    a device for "querydevices" (listed when it serves the type)
//   line <device> <line> <sensor type>... a line for "querylines"
//   image <name> [info=<spacing text>] [dicom=<row>\<column>] [associated=<name>]
//                                   "acquire" writes a DICOM file (with (0018,1164) only when
//                                   dicom= is given) and lists it; "queryimagefilesinformation"
//                                   answers info= as its "ImagerPixelSpacing"
//   video <name>                    "acquire" writes and lists a video file
//   dose <name>                     ... a dose report
//   taskinfo <name> [MAR]           ... a task file
//   processing <name>               "acquire" writes the processing file <name> beside the images
//   entry <type> <path>             "acquire" lists a path as it stands
// "setasyncinformation" writes the same files without listing them, as a device delivers later.
// Each request is kept as <record folder>/<number>-<command>.xml (OB_FAKE_TROPHY_RECORD).
//
// TaskQueue.so, script (OB_FAKE_TASKQUEUE_SCRIPT):
//   version <n>                     TaskQueueProtcolVersion (default 204005)
//   available <code>...             TaskQueueIsAvailable, one per call, the last repeated
//   taskid <id> | lasttaskid <id>   the answers of TaskQueueAddReconstruction / GetLastTaskId
//   valid 0                         TaskQueueIsValidTaskId refuses
//   status <n>...  progress <f>...  per call, the last repeated
//   output <text>                   TaskQueueGetOutputPath ("<recon>" is the output folder given)
//   volume <name>                   TaskQueueAddReconstruction makes this folder in its output folder
//   slices                          ... with a copy of the input folder's "*.dcm" files in it
// Each call is a line of OB_FAKE_TASKQUEUE_RECORD.
#pragma once

inline constexpr const char* FakeTrophyScriptVariable = "OB_FAKE_TROPHY_SCRIPT";
inline constexpr const char* FakeTrophyRecordVariable = "OB_FAKE_TROPHY_RECORD";
inline constexpr const char* FakeTaskQueueScriptVariable = "OB_FAKE_TASKQUEUE_SCRIPT";
inline constexpr const char* FakeTaskQueueRecordVariable = "OB_FAKE_TASKQUEUE_RECORD";
