// TCompiled: an expression translated once into the operations the text evaluator
// performs on it, in the order it performs them, so that evaluating it again needs no
// text at all. Compile answers nullptr for every text whose course could depend on the
// values met (a negative result whose sign the text would take apart, a text the
// 255-character cut could reach, a malformed text): the text evaluator runs those.
//
// The text handed to Compile is the normalised expression, in which a host may have
// put names of its own spelling (any bytes from 0x80 up, after a byte 0x01): they are
// names like any other, and the reader decides what they mean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calcora/evaluator/detail/text_buffer.h"
#include "calcora/evaluator/export.h"
#include "calcora/runtime/real.h"

namespace calcora {
class TFigura;
}

namespace calcora::detail {

// One operand of an operation.
struct TCompiledOperand {
  enum TKind : std::uint8_t { None, Constant, Slot, Name };
  TKind Kind = None;
  bool Negate = false;     // a "-" stands before it
  std::uint16_t Index = 0;  // the slot, or the name's index
  Real Value;               // a constant's value
};

struct TCompiledStep {
  enum TKind : std::uint8_t { Operate, Turn };
  TKind Kind = Operate;
  char Op = 0;
  std::uint16_t Target = 0;  // the slot the result goes to
  TCompiledOperand Left, Right;
};

struct CALCORA_EVALUATOR_EXPORT TCompiled {
  std::vector<TCompiledStep> Steps;
  std::vector<std::string> Names;
  // The result: a constant, a slot (with its sign), or the whole expression as one
  // name (Names[Result.Index], its sign included, as the handler gets it).
  TCompiledOperand Result;
  std::uint16_t Slots = 0;
  // Heap and object bytes, for the memory figures.
  std::size_t Bytes() const;
};

// Answers the names of a compiled expression, as OnGetVariable would: true and `value`
// to accept `name`. `value` holds VariableValue on entry. ShownName is the name's text
// as an error reports it.
class TCompiledReader {
 public:
  virtual bool Read(std::string_view name, Real& value) = 0;
  virtual void ShownName(std::string_view name, std::string& out) { out.assign(name); }

 protected:
  ~TCompiledReader() = default;
};

// `text`: the normalised expression (host names included); `length`: the length of the
// text as the evaluator would hold it (host names spelt out), for the cut.
CALCORA_EVALUATOR_EXPORT std::unique_ptr<TCompiled> Compile(std::string_view text, std::size_t length);

// What TFigura::Evaluate does with the text `normalised` that `program` was compiled
// from, its names answered by `reader` instead of OnGetVariable: the same Expression,
// Value, ErrorFlag, error state, VariableValue, OnError, message-loop turns and
// platform errors.
CALCORA_EVALUATOR_EXPORT void RunCompiled(const TCompiled& program, TFigura& owner,
                                          std::string_view normalised, TCompiledReader& reader);

// The text as Evaluate normalises it (for a host that compiles what Evaluate would see).
CALCORA_EVALUATOR_EXPORT void NormaliseExpression(std::string_view text, TExprText& out);

}  // namespace calcora::detail
