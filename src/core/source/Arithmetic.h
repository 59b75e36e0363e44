#pragma once
// Internal: the "+" and "&" operators of the measurement query, with the engine's typing.
//
// "+" over columns: the result type is fixed by the column types, left to right. Whole numbers
// (Yes/No, Byte, Integer, Long) give a whole number; a Double operand gives a Double; otherwise
// Decimal beats Currency beats Single, except that Single with a Long gives a Double. Two texts
// are joined; a text with a number is read as a number and gives a Double; a date with
// anything gives a date. Null as soon as any operand is null.
// "&" joins the text forms of its operands and reads null as empty text.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "access/AccessFile.h"
#include "source/SourceDatabase.h"

namespace dravelo::source::detail {

enum class SumType { Whole, Single, Double, Currency, Decimal, Text, Date };

struct SumPlan {
  std::vector<SumType> operandTypes;
  std::vector<int> operandWidths;  // bytes of a whole-number operand (Long 4, Integer 2, Byte 1)
  std::vector<SumType> stepTypes;  // type after adding operand i (i >= 1); stepTypes[0] = operand 0
  SumType result = SumType::Whole;
};

// Throws SourceError when a column cannot take part in "+" (GUID, binary, OLE).
SumPlan planSum(const std::vector<access::ColumnInfo>& columns);

FieldType sumFieldType(SumType type);

// Throws SourceError on a text that is no number where a number is needed, or on overflow.
access::Value evaluateSum(const SumPlan& plan, std::span<const access::Value* const> operands);

}  // namespace dravelo::source::detail
