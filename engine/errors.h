#pragma once

// The server's errors that the engine raises, each named once with its code and text as the
// server writes them, so that a caller, a test and the mapping of the embedded engine's failures
// speak of the same error. A text with variable parts is a pattern: kInvalidIdentifierNamed
// .with({"NOME"}) reads "\"NOME\": invalid identifier".

#include "engine/error.h"

namespace virno::engine {

// --- Statements the server cannot read
inline constexpr ServerError kInvalidSqlStatement{900, "invalid SQL statement"};
inline constexpr ServerError kInvalidDatatype{902, "invalid datatype"};
inline constexpr ServerError kInvalidTableName{903, "invalid table name"};
inline constexpr ServerError kInvalidIdentifier{904, "invalid identifier"};
inline constexpr ServerErrorPattern kInvalidIdentifierNamed{904, "\"{}\": invalid identifier"};
inline constexpr ServerError kMissingLeftParenthesis{906, "missing left parenthesis"};
inline constexpr ServerError kMissingRightParenthesis{907, "missing right parenthesis"};
inline constexpr ServerError kInvalidNumberOfArguments{909, "invalid number of arguments"};
inline constexpr ServerError kInvalidCharacter{911, "invalid character"};
inline constexpr ServerError kColumnAmbiguouslyDefined{918, "column ambiguously defined"};
inline constexpr ServerError kFromKeywordNotFound{923, "FROM keyword not found where expected"};
inline constexpr ServerError kSqlCommandNotProperlyEnded{933, "SQL command not properly ended"};
inline constexpr ServerError kMissingExpression{936, "missing expression"};
inline constexpr ServerError kNotEnoughArguments{938, "not enough arguments for function"};
inline constexpr ServerError kQuotedStringNotTerminated{1756,
                                                        "quoted string not properly terminated"};
inline constexpr ServerError kMissingDoubleQuote{1740, "missing double quote in identifier"};
inline constexpr ServerErrorPattern kUnimplementedFeature{3001, "unimplemented feature: {}"};
inline constexpr ServerError kExpressionTooDeep{3095, "expression level is too deep"};
inline constexpr ServerErrorPattern kExpressionTooDeepMaximum{
    3095, "expression level is too deep, maximum {}"};
inline constexpr ServerErrorPattern kStatementTooLong{
    64621, "SQL statement length ({}) exceeds maximum allowed length ({})"};

// --- Outer joins written with (+)
inline constexpr ServerError kOuterJoinBetweenTwoTables{
    1416, "two tables cannot be outer-joined to each other"};
inline constexpr ServerError kOuterJoinToMoreThanOne{
    1417, "a table may be outer joined to at most one other table"};
inline constexpr ServerError kOuterJoinedMoreThanOneTable{
    1468, "a predicate may reference only one outer-joined table"};
inline constexpr ServerError kOuterJoinNotAllowedHere{1719,
                                                      "outer join operator (+) not allowed here"};
inline constexpr ServerError kOuterJoinInOrOrIn{
    1719, "outer join operator (+) not allowed in operand of OR or IN"};

// --- Objects of the schema
inline constexpr ServerError kTableOrViewDoesNotExist{942, "table or view does not exist"};
inline constexpr ServerError kNameAlreadyUsed{955, "name is already used by an existing object"};
inline constexpr ServerError kSequenceDoesNotExist{2289, "sequence does not exist"};
inline constexpr ServerErrorPattern kCurrvalNotYetDefined{
    8002, "sequence {}.CURRVAL is not yet defined in this session"};
inline constexpr ServerError kIncrementNotZero{4002, "INCREMENT must be a non-zero integer"};
inline constexpr ServerError kIntegerValueRequired{2017, "integer value required"};
inline constexpr ServerError kNoPrimaryKeyReferenced{
    2268, "referenced table does not have a primary key"};
inline constexpr ServerError kReferencingColumnsMismatch{
    2256, "number of referencing columns must match referenced columns"};

// --- Values that break a rule of the table
inline constexpr ServerErrorPattern kUniqueConstraintViolated{1, "unique constraint ({}) violated"};
inline constexpr ServerErrorPattern kCannotInsertNull{1400, "cannot insert NULL into {}"};
inline constexpr ServerErrorPattern kCannotUpdateToNull{1407, "cannot update {} to NULL"};
inline constexpr ServerErrorPattern kCheckConstraintViolated{2290,
                                                             "check constraint ({}) violated"};
inline constexpr ServerErrorPattern kValueTooLarge{12899, "value too large for column {}"};
inline constexpr ServerError kInconsistentDatatypes{932, "inconsistent datatypes"};
inline constexpr ServerErrorPattern kParentKeyNotFound{
    2291, "integrity constraint ({}) violated - parent key not found"};
inline constexpr ServerErrorPattern kChildRecordFound{
    2292, "integrity constraint ({}) violated - child record found"};
inline constexpr ServerError kValueLargerThanPrecision{
    1438, "value larger than specified precision allowed for this column"};

// --- Numbers
inline constexpr ServerError kInvalidNumber{1722, "invalid number"};
inline constexpr ServerError kNumericOverflow{1426, "numeric overflow"};
inline constexpr ServerError kInvalidHexNumber{1465, "invalid hex number"};
inline constexpr ServerError kInvalidNumberFormatModel{1481, "invalid number format model"};

// --- Dates
inline constexpr ServerError kLiteralDoesNotMatchFormat{1861,
                                                        "literal does not match format string"};
inline constexpr ServerError kDateFormatNotRecognized{1821, "date format not recognized"};
inline constexpr ServerError kNonNumericCharacter{
    1858, "a non-numeric character was found where a numeric was expected"};
inline constexpr ServerError kFormatEndsBeforeInput{
    1830, "date format picture ends before converting entire input string"};
inline constexpr ServerError kYearOutOfRange{
    1841, "(full) year must be between -4713 and +9999, and not be 0"};
inline constexpr ServerError kNotAValidMonth{1843, "not a valid month"};
inline constexpr ServerError kDayOutOfRange{1847,
                                            "day of month must be between 1 and last day of month"};
inline constexpr ServerError kHour12OutOfRange{1849, "hour must be between 1 and 12"};
inline constexpr ServerError kHourOutOfRange{1850, "hour must be between 0 and 23"};
inline constexpr ServerError kMinutesOutOfRange{1851, "minutes must be between 0 and 59"};
inline constexpr ServerError kSecondsOutOfRange{1852, "seconds must be between 0 and 59"};

// --- Bind variables
inline constexpr ServerError kIllegalVariable{1036, "illegal variable name/number"};

// --- Transactions, sessions and connections
inline constexpr ServerError kSetTransactionNotFirst{
    1453, "SET TRANSACTION must be first statement of transaction"};
inline constexpr ServerError kResourceBusy{
    54, "resource busy and acquire with NOWAIT specified or timeout expired"};
inline constexpr ServerError kCannotResolveConnectIdentifier{
    12154, "TNS:could not resolve the connect identifier specified"};
inline constexpr ServerErrorPattern kInternalError{600, "internal error code, arguments: [{}]"};
inline constexpr ServerError kInvalidLogon{1017, "invalid username/password; logon denied"};
inline constexpr ServerError kNoListener{12541, "TNS:no listener"};
inline constexpr ServerError kUnknownService{
    12514, "TNS:listener does not currently know of service requested in connect descriptor"};
inline constexpr ServerError kEndOfFileOnChannel{3113, "end-of-file on communication channel"};
inline constexpr ServerError kNotConnected{3114, "not connected to ORACLE"};
inline constexpr ServerError kDeadlockDetected{60, "deadlock detected while waiting for resource"};
inline constexpr ServerError kInsufficientPrivileges{1031, "insufficient privileges"};

// --- The database file: its name and the cause, as the operating system gives it
inline constexpr ServerErrorPattern kFileWriteError{1114, "IO error writing to file {}: {}"};
inline constexpr ServerErrorPattern kFileReadError{1115, "IO error reading from file {}: {}"};
inline constexpr ServerErrorPattern kFileOpenError{27041, "unable to open file {}: {}"};

// --- Resources a statement may take (see ResourceLimits in engine/connection.h)
inline constexpr ServerErrorPattern kOutOfProcessMemory{
    4030, "out of process memory when trying to allocate more than the limit of {} bytes"};
inline constexpr ServerErrorPattern kValueOverLengthLimit{
    4030, "out of process memory when building a value longer than the limit of {} bytes"};
inline constexpr ServerErrorPattern kUnableToExtendTempSegment{
    1652, "unable to extend temp segment past the limit of {} bytes in tablespace TEMP"};
inline constexpr ServerError kStringLiteralTooLong{1704, "string literal too long"};
inline constexpr ServerError kUserRequestedCancel{1013,
                                                  "user requested cancel of current operation"};

// --- PL/SQL blocks and routines
// The place in the block, then the compiler's own error: "PLS-00201: identifier 'X' must be
// declared", or the statement's "PL/SQL: ORA-00942: ...".
inline constexpr ServerErrorPattern kPlsqlCompilationError{6550, "line {}, column {}:\n{}"};
// Follows a routine's error, one line down: where in the block it was raised.
inline constexpr ServerErrorPattern kAtLine{6512, "at line {}"};
inline constexpr ServerError kWrongArgumentsInCall{
    6553, "PLS-306: wrong number or types of arguments in call"};

}  // namespace virno::engine
