// Regular expressions (VBScript.RegExp) and Scripting.Dictionary: memory-only objects.
#pragma once

#include "object.h"

namespace qvs {

Object* makeRegExp();
Object* makeDictionary();

}  // namespace qvs
