/*
 * Turns UTF-8 text into glyph indices and pen positions by adding up cached glyph advances and
 * pair adjustments, in 1/64 pixel units. Layout first decodes the text and looks up every
 * character through Char, then walks the neighbours through Adjustment, which runs Probe only for
 * a pair it holds no answer for. Probe and the whole-text check both take their reference from
 * Shape, which runs a real QTextLayout. Any doubt along the way makes Layout return false, and its
 * line is then not to be used.
 */
#include "calcora/ui/latin_glyphs.h"

#include <QGlyphRun>
#include <QTextLayout>

namespace calcora {

namespace {

// Qt's text engine measures in 26.6 fixed point; these convert and round as it does.
int ToFixed(qreal v) { return qRound(v * 64); }
// Rounds to the nearest whole pixel with halves going up: 96 (1.5 pixels) becomes 128 after the
// mask, so 2.
int RoundFixed(int v) { return ((v + 32) & -64) >> 6; }

// The code points of UTF-8 `text` when all lie below kLatinEnd and none is a control
// character or a soft hyphen (which the shaper hides); false otherwise.
bool DecodeLatin(std::string_view text, std::vector<char32_t>& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    char32_t c = lead;
    if (lead < 0x80) {
      ++i;
    } else {
      // Two-byte sequences up to U+02FF only (leads 0xC2..0xCB).
      if (lead < 0xC2 || lead > 0xCB || i + 1 >= text.size()) return false;
      const auto trail = static_cast<unsigned char>(text[i + 1]);
      if ((trail & 0xC0) != 0x80) return false;
      // Five bits of the lead and six of the trail: 0xC3 0xA9 gives 3 << 6 | 0x29 = 0xE9. The
      // highest pair, 0xCB 0xBF, gives 0x2FF, so every decoded value is a valid index into FChars.
      c = (char32_t{lead} & 0x1F) << 6 | (char32_t{trail} & 0x3F);
      i += 2;
    }
    // Refusing controls also keeps 0 out of the text, which lets Adjustment use b == 0 for "no
    // neighbour".
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD) return false;
    out.push_back(c);
  }
  return true;
}

}  // namespace

bool LatinGlyphs::Layout(std::string_view text, GlyphLine& line) {
  if (!FUsable || !DecodeLatin(text, FText) || FText.empty()) return false;
  bool latinRun = false;
  // This pass must finish before any pair is looked at: it fills the FChars entries that the loop
  // below and Probe read directly, and one letter anywhere decides the script for all pairs.
  for (char32_t c : FText) {
    const CharInfo* info = Char(c);
    if (!info) return false;
    latinRun = latinRun || info->latin;
  }
  line.glyphs.clear();
  line.positions.clear();
  int x = 0;
  const std::size_t n = FText.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A lone character is checked alone; otherwise each pair checks both of its glyphs.
    const std::optional<int> adjust = i + 1 < n ? Adjustment(FText[i], FText[i + 1], latinRun)
                                      : n == 1  ? Adjustment(FText[i], 0, latinRun)
                                                : std::optional<int>(0);
    if (!adjust) return false;
    line.glyphs.push_back(FChars[FText[i]].glyph);
    line.positions.emplace_back(x / 64.0, 0.0);
    // The adjustment moves the next glyph, not this one: an advance of 640 with -64 puts the next
    // glyph at 576, or 9 pixels.
    x += FChars[FText[i]].advance + *adjust;
  }
  // Shorter texts need no such check, since their probe was the whole text already.
  if (FToVerify > 0 && n >= 3) {
    --FToVerify;
    if (!SameAsShaper(line, x)) {
      FUsable = false;
      return false;
    }
  }
  line.width = RoundFixed(x);
  return true;
}

const LatinGlyphs::CharInfo* LatinGlyphs::Char(char32_t c) {
  CharInfo& info = FChars[c];
  if (info.state == CharInfo::Unknown) {
    // Set before the lookup, so a character that fails any test below is remembered as refused and
    // not asked for again.
    info.state = CharInfo::Refused;
    const QChar qc(static_cast<char16_t>(c));
    int count = 1;
    QPointF advance;
    const QChar::Script script = QChar::script(c);
    if ((script == QChar::Script_Latin || script == QChar::Script_Common) &&
        FRaw.glyphIndexesForChars(&qc, 1, &info.glyph, &count) && count == 1 && info.glyph != 0 &&
        FRaw.advancesForGlyphIndexes(&info.glyph, &advance, 1)) {
      info.advance = ToFixed(advance.x());
      info.latin = script == QChar::Script_Latin;
      info.state = CharInfo::Usable;
    }
  }
  return info.state == CharInfo::Usable ? &info : nullptr;
}

std::optional<int> LatinGlyphs::Adjustment(char32_t a, char32_t b, bool latinRun) {
  // Both characters are below 0x300 and fit in 10 bits each, so the script flag at bit 20 cannot
  // collide with them.
  const std::uint32_t key = a | b << 10 | std::uint32_t{latinRun} << 20;
  auto known = FAnswers.find(key);
  if (known == FAnswers.end()) {
    if (FAnswers.size() >= kMaxPairs) FAnswers.clear();
    known = FAnswers.emplace(key, Probe(a, b, latinRun)).first;
  }
  if (known->second == kRefused) return std::nullopt;
  return known->second;
}

int LatinGlyphs::Probe(char32_t a, char32_t b, bool latinRun) const {
  const CharInfo& first = FChars[a];
  const CharInfo* second = b ? &FChars[b] : nullptr;
  // Digits and signs in a Latin text are shaped as Latin: a letter before them gives
  // the probe that script. Only the positions after it are compared.
  const bool lead = latinRun && !first.latin && !(second && second->latin);
  // For "12" inside a Latin text the probe is "l12", and o below skips the glyph of the added
  // letter.
  QString probe;
  if (lead) probe += u'l';
  probe += QChar(static_cast<char16_t>(a));
  if (b) probe += QChar(static_cast<char16_t>(b));
  const std::optional<Shaped> s = Shape(probe);
  const std::size_t o = lead ? 1 : 0;
  const std::size_t n = second ? 2 : 1;
  if (!s || s->glyphs.size() != o + n || s->glyphs[o] != first.glyph || (!lead && s->x[0] != 0))
    return kRefused;
  if (!second) return s->width - s->x[o] == first.advance ? 0 : kRefused;
  // The room left after the second glyph must be exactly its own advance; otherwise the shaper
  // changed more than the gap between the two.
  if (s->glyphs[o + 1] != second->glyph || s->width - s->x[o + 1] != second->advance) return kRefused;
  // With positions 0 and 576 and a first advance of 640, the result is -64: the pair is drawn one
  // pixel closer.
  return s->x[o + 1] - s->x[o] - first.advance;
}

std::optional<LatinGlyphs::Shaped> LatinGlyphs::Shape(const QString& text) const {
  QTextLayout layout(text, FFont);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.size() != 1) return std::nullopt;
  const QList<quint32> glyphs = runs[0].glyphIndexes();
  const QList<QPointF> positions = runs[0].positions();
  if (glyphs.isEmpty() || glyphs.size() != positions.size()) return std::nullopt;
  Shaped s;
  for (qsizetype i = 0; i < glyphs.size(); ++i) {
    if (positions[i].y() != positions[0].y()) return std::nullopt;
    s.glyphs.push_back(glyphs[i]);
    s.x.push_back(ToFixed(positions[i].x()));
  }
  s.width = ToFixed(FMetrics.horizontalAdvance(text));
  return s;
}

bool LatinGlyphs::SameAsShaper(const GlyphLine& line, int width) const {
  QString text;
  for (char32_t c : FText) text += QChar(static_cast<char16_t>(c));
  const std::optional<Shaped> s = Shape(text);
  // The width compared is the unrounded sum, so a difference of 1/64 pixel already counts as a
  // mismatch.
  if (!s || s->glyphs != line.glyphs || s->width != width) return false;
  for (std::size_t i = 0; i < s->x.size(); ++i)
    if (s->x[i] != ToFixed(line.positions[i].x())) return false;
  return true;
}

}  // namespace calcora
