#pragma once

#include "ast.h"

#include <memory>
#include <string_view>

namespace qvs {

// Parses a whole script; throws CompileError with the position of the first fault.
std::unique_ptr<Program> parseProgram(std::string_view source);
// Parses the text of one expression (for Eval).
ExprP parseExpressionText(std::string_view source);

}  // namespace qvs
