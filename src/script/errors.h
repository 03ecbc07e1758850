// The error numbers of the script language, by name. Scripts see the numbers (Err.Number)
// and the texts (Err.Description), and tests check both, so they are the language's own and
// never change; code raises them by name: raise(Err::TypeMismatch).
#pragma once

#include <cstdint>

namespace qvs {

// Run-time errors: name, number, standard description. One list makes both the enum and
// errorText(), so a number cannot lose its text.
#define QVS_RUNTIME_ERRORS(X)                                                                  \
    X(ReturnWithoutGoSub, 3, "Return without GoSub")                                           \
    X(InvalidProcedureCall, 5, "Invalid procedure call or argument")                           \
    X(Overflow, 6, "Overflow")                                                                 \
    X(OutOfMemory, 7, "Out of memory")                                                         \
    X(SubscriptOutOfRange, 9, "Subscript out of range")                                        \
    X(ArrayFixedOrLocked, 10, "This array is fixed or temporarily locked")                     \
    X(DivisionByZero, 11, "Division by zero")                                                  \
    X(TypeMismatch, 13, "Type mismatch")                                                       \
    X(OutOfStringSpace, 14, "Out of string space")                                             \
    X(CannotPerformOperation, 17, "Can't perform requested operation")                         \
    X(OutOfStackSpace, 28, "Out of stack space")                                               \
    X(ProcedureNotDefined, 35, "Sub or Function not defined")                                  \
    X(DllLoadError, 48, "Error in loading DLL")                                                \
    X(InternalError, 51, "Internal error")                                                     \
    X(BadFileNameOrNumber, 52, "Bad file name or number")                                      \
    X(FileNotFound, 53, "File not found")                                                      \
    X(BadFileMode, 54, "Bad file mode")                                                        \
    X(FileAlreadyOpen, 55, "File already open")                                                \
    X(DeviceIOError, 57, "Device I/O error")                                                   \
    X(FileAlreadyExists, 58, "File already exists")                                            \
    X(DiskFull, 61, "Disk full")                                                               \
    X(InputPastEndOfFile, 62, "Input past end of file")                                        \
    X(TooManyFiles, 67, "Too many files")                                                      \
    X(DeviceUnavailable, 68, "Device unavailable")                                             \
    X(PermissionDenied, 70, "Permission denied")                                               \
    X(DiskNotReady, 71, "Disk not ready")                                                      \
    X(RenameAcrossDrives, 74, "Can't rename with different drive")                             \
    X(PathFileAccessError, 75, "Path/File access error")                                       \
    X(PathNotFound, 76, "Path not found")                                                      \
    X(ObjectNotSet, 91, "Object variable not set")                                             \
    X(ForLoopNotInitialized, 92, "For loop not initialized")                                   \
    X(InvalidUseOfNull, 94, "Invalid use of Null")                                             \
    X(CannotCreateTempFile, 322, "Can't create necessary temporary file")                      \
    X(ObjectRequired, 424, "Object required")                                                  \
    X(CannotCreateObject, 429, "ActiveX component can't create object")                        \
    X(NoAutomation, 430, "Class doesn't support Automation")                                   \
    X(AutomationNameNotFound, 432, "File name or class name not found during Automation operation") \
    X(NoSuchMember, 438, "Object doesn't support this property or method")                     \
    X(AutomationError, 440, "Automation error")                                                \
    X(ActionNotSupported, 445, "Object doesn't support this action")                           \
    X(NamedArgumentsNotSupported, 446, "Object doesn't support named arguments")               \
    X(LocaleNotSupported, 447, "Object doesn't support current locale setting")                \
    X(NamedArgumentNotFound, 448, "Named argument not found")                                  \
    X(ArgumentNotOptional, 449, "Argument not optional")                                       \
    X(WrongArgumentCount, 450, "Wrong number of arguments or invalid property assignment")     \
    X(NotACollection, 451, "Object not a collection")                                          \
    X(DuplicateKey, 457, "This key is already associated with an element of this collection") \
    X(UnsupportedType, 458, "Variable uses an Automation type not supported in VBScript")      \
    X(RemoteServerUnavailable, 462, "The remote server machine does not exist or is unavailable") \
    X(InvalidPicture, 481, "Invalid picture")                                                  \
    X(VariableUndefined, 500, "Variable is undefined")                                         \
    X(IllegalAssignment, 501, "Illegal assignment")                                            \
    X(NotSafeForScripting, 502, "Object not safe for scripting")                               \
    X(NotSafeForInitializing, 503, "Object not safe for initializing")                         \
    X(NotSafeForCreating, 504, "Object not safe for creating")                                 \
    X(InvalidReference, 505, "Invalid or unqualified reference")                               \
    X(ClassNotDefined, 506, "Class not defined")                                               \
    X(ExceptionOccurred, 507, "An exception occurred")                                         \
    X(RegExpExpected, 5016, "Regular Expression object expected")                              \
    X(RegExpSyntax, 5017, "Syntax error in regular expression")                                \
    X(ElementNotFound, 32811, "Element not found")

enum class Err : int32_t {
#define QVS_ERR_ENUM(name, number, text) name = number,
    QVS_RUNTIME_ERRORS(QVS_ERR_ENUM)
#undef QVS_ERR_ENUM
};

// Compile errors. The parser words most of its messages itself ("Expected ')'"), so only
// the numbers are named here; the standard text of each is beside it.
enum class CErr : int32_t {
    SyntaxError = 1002,              // Syntax error
    ExpectedLParen = 1005,           // Expected '('
    ExpectedRParen = 1006,           // Expected ')'
    ExpectedIdentifier = 1010,       // Expected identifier
    ExpectedEquals = 1011,           // Expected '='
    ExpectedCase = 1012,             // Expected 'Case'
    ExpectedTo = 1013,               // Expected 'To'
    ExpectedExpression = 1015,       // Expected expression
    ExpectedThen = 1017,             // Expected 'Then'
    ExpectedIn = 1019,               // Expected 'In'
    UnclosedBlock = 1022,            // 'End If' expected (to close 'If' at line n)
    ExpectedStatement = 1024,        // Expected statement
    ExpectedEndOfStatement = 1025,   // Expected end of statement
    TooComplex = 1026,               // Expression too complex
    ExpectedIntegerConstant = 1027,  // Expected integer constant
    InvalidCharacter = 1032,         // Invalid character
    UnterminatedString = 1033,       // Unterminated string constant
    InvalidExit = 1039,              // Invalid 'exit' statement
    NameRedefined = 1041,            // Name redefined
    ParenthesesCallingSub = 1044,    // Cannot use parentheses when calling a Sub
    ExpectedLiteral = 1045,          // Expected literal constant
};

}  // namespace qvs
