// Host services: process exit and the other platform calls of the engine.
#pragma once

namespace xryl {

[[noreturn]] void uexit(int status);  // ends the process with status

}  // namespace xryl
