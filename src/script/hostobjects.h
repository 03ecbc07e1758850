// The objects a script can reach: Err, WScript, and Scripting.FileSystemObject with its
// text streams, confined to the run folder.
#pragma once

#include "object.h"

#include <string>

namespace qvs {

class Interp;

Object* makeErrObject(Interp& in);
Object* makeWScriptObject(Interp& in);
Object* makeFileSystemObject(Interp& in);

// Resolves a script path inside the run folder; raises "Permission denied" when it would
// leave it. Both "/" and "\" separate folders.
std::string sandboxPath(const std::string& runFolder, const std::string& path);

}  // namespace qvs
