// Regular expressions (VBScript.RegExp) and Scripting.Dictionary: memory-only objects.
#pragma once

#include "object.h"

namespace qvs {

Object* makeRegExp();
class Interp;
Object* makeDictionary(Interp& in);

}  // namespace qvs
