// TCanvas: brush, pen and font drawing over a QPainter bound for one paint.
//
// Sections:
//   1. Latin glyphs — Latin text laid out as glyphs, the shaper asked once per
//      character and pair of neighbours instead of once per text.
//   2. Cache — the QFont/QFontMetrics of the last few fonts (each with its last text
//      measured and, when laid out, its glyphs) and the QPens of the last few pens, so
//      that a paint switching between a few looks allocates nothing.
//   3. Binding — Begin/End.
//   4. Areas — FillRect, FrameFocusRect.
//   5. Text — TextRect, TextOut, TextWidth, TextHeight.
//   6. Lines — MoveTo, LineTo.
//   7. Pictures — Draw, StretchDraw.
//
// Call flow: the grid's paint → Begin(painter) → DrawCell … → FillRect / TextRect /
// LineTo / Draw → Cache::Font / Cache::Pen → QPainter → End(). Text: TextRect / TextOut /
// TextWidth → Cache::Width (LatinGlyphs::Layout, else QFontMetrics) → Cache::DrawText
// (QPainter::drawGlyphRun for a laid-out text, else QPainter::drawText).
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRawFont>
#include <QString>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/graphics.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. Latin glyphs
// ---------------------------------------------------------------------------
//
// Shaping a short text costs Qt more than drawing it, and a grid measures and draws
// each cell's text several times per paint. For text whose characters all lie below
// U+0300 and are all in the font's own face, the shaper's work comes down to each
// glyph's own advance plus one adjustment per pair of neighbours (kerning), within the
// script of the run: Latin when the text holds a letter, else Common (a font may kern
// digits differently in the two). So each character and each neighbouring pair is put
// to Qt's shaper once, in the script it meets, and the answer is kept: the glyphs and
// positions drawn and the width measured are the shaper's own. A pair the shaper turns
// into other glyphs (a ligature such as "fi") or moves otherwise than by kerning leaves
// every text holding it to the shaper, as does a text with any other character.
// Against a font whose shaping reaches over three or more characters (contextual
// alternates), the first texts laid out for a font are also compared with the shaper
// whole; one that differs leaves that font to the shaper for good.

namespace {

// One text laid out as glyphs of one raw font, at positions from the start of its baseline.
struct GlyphLine {
  std::vector<quint32> glyphs;
  std::vector<QPointF> positions;
  int width = 0;  // the advance, rounded as QFontMetrics rounds it
};

// Qt's text engine measures in 26.6 fixed point; these convert and round as it does.
int ToFixed(qreal v) { return qRound(v * 64); }
int RoundFixed(int v) { return ((v + 32) & -64) >> 6; }

constexpr char32_t kLatinEnd = 0x300;  // combining marks start here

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
      c = (char32_t{lead} & 0x1F) << 6 | (char32_t{trail} & 0x3F);
      i += 2;
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD) return false;
    out.push_back(c);
  }
  return true;
}

class LatinGlyphs {
 public:
  explicit LatinGlyphs(const QFont& font)
      : font_(font), metrics_(font), raw_(QRawFont::fromFont(font)), usable_(raw_.isValid()) {}

  const QRawFont& RawFont() const { return raw_; }

  // Lays out UTF-8 `text` into `line`; false when the text needs the shaper.
  bool Layout(std::string_view text, GlyphLine& line) {
    if (!usable_ || !DecodeLatin(text, text_) || text_.empty()) return false;
    bool latinRun = false;
    for (char32_t c : text_) {
      const CharInfo* info = Char(c);
      if (!info) return false;
      latinRun = latinRun || info->latin;
    }
    line.glyphs.clear();
    line.positions.clear();
    int x = 0;
    const std::size_t n = text_.size();
    for (std::size_t i = 0; i < n; ++i) {
      // A lone character is checked alone; otherwise each pair checks both of its glyphs.
      const std::optional<int> adjust = i + 1 < n ? Adjustment(text_[i], text_[i + 1], latinRun)
                                        : n == 1  ? Adjustment(text_[i], 0, latinRun)
                                                  : std::optional<int>(0);
      if (!adjust) return false;
      line.glyphs.push_back(chars_[text_[i]].glyph);
      line.positions.emplace_back(x / 64.0, 0.0);
      x += chars_[text_[i]].advance + *adjust;
    }
    if (toVerify_ > 0 && n >= 3) {
      --toVerify_;
      if (!SameAsShaper(line, x)) {
        usable_ = false;
        return false;
      }
    }
    line.width = RoundFixed(x);
    return true;
  }

 private:
  struct CharInfo {
    quint32 glyph = 0;
    int advance = 0;  // 26.6
    enum : std::uint8_t { Unknown, Usable, Refused } state = Unknown;
    bool latin = false;  // else Common
  };
  struct Shaped {  // what the shaper made of a text, in 26.6
    std::vector<quint32> glyphs;
    std::vector<int> x;
    int width = 0;
  };
  static constexpr int kRefused = std::numeric_limits<int>::min();
  static constexpr std::size_t kMaxPairs = 1 << 16;  // then the answers are learnt afresh

  // The character's glyph and advance in the raw font; null when it is not in the face
  // or belongs to a script other than Latin and Common.
  const CharInfo* Char(char32_t c) {
    CharInfo& info = chars_[c];
    if (info.state == CharInfo::Unknown) {
      info.state = CharInfo::Refused;
      const QChar qc(static_cast<char16_t>(c));
      int count = 1;
      QPointF advance;
      const QChar::Script script = QChar::script(c);
      if ((script == QChar::Script_Latin || script == QChar::Script_Common) &&
          raw_.glyphIndexesForChars(&qc, 1, &info.glyph, &count) && count == 1 && info.glyph != 0 &&
          raw_.advancesForGlyphIndexes(&info.glyph, &advance, 1)) {
        info.advance = ToFixed(advance.x());
        info.latin = script == QChar::Script_Latin;
        info.state = CharInfo::Usable;
      }
    }
    return info.state == CharInfo::Usable ? &info : nullptr;
  }

  // How far the shaper moves b from where a's own advance would put it (b == 0: a alone,
  // where only its glyph and advance are checked); nullopt when the pair needs the shaper.
  std::optional<int> Adjustment(char32_t a, char32_t b, bool latinRun) {
    const std::uint32_t key = a | b << 10 | std::uint32_t{latinRun} << 20;
    auto known = answers_.find(key);
    if (known == answers_.end()) {
      if (answers_.size() >= kMaxPairs) answers_.clear();
      known = answers_.emplace(key, Probe(a, b, latinRun)).first;
    }
    if (known->second == kRefused) return std::nullopt;
    return known->second;
  }

  int Probe(char32_t a, char32_t b, bool latinRun) const {
    const CharInfo& first = chars_[a];
    const CharInfo* second = b ? &chars_[b] : nullptr;
    // Digits and signs in a Latin text are shaped as Latin: a letter before them gives
    // the probe that script. Only the positions after it are compared.
    const bool lead = latinRun && !first.latin && !(second && second->latin);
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
    if (s->glyphs[o + 1] != second->glyph || s->width - s->x[o + 1] != second->advance) return kRefused;
    return s->x[o + 1] - s->x[o] - first.advance;
  }

  // The shaper's glyphs for `text`: one run of the primary face on one baseline, or nullopt.
  std::optional<Shaped> Shape(const QString& text) const {
    QTextLayout layout(text, font_);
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
    s.width = ToFixed(metrics_.horizontalAdvance(text));
    return s;
  }

  bool SameAsShaper(const GlyphLine& line, int width) const {
    QString text;
    for (char32_t c : text_) text += QChar(static_cast<char16_t>(c));
    const std::optional<Shaped> s = Shape(text);
    if (!s || s->glyphs != line.glyphs || s->width != width) return false;
    for (std::size_t i = 0; i < s->x.size(); ++i)
      if (s->x[i] != ToFixed(line.positions[i].x())) return false;
    return true;
  }

  QFont font_;
  QFontMetricsF metrics_;
  QRawFont raw_;
  bool usable_;
  int toVerify_ = 64;  // texts of three or more characters still to compare whole
  std::array<CharInfo, kLatinEnd> chars_{};
  std::unordered_map<std::uint32_t, int> answers_;  // (a, b, script) → adjustment or kRefused
  std::vector<char32_t> text_;                       // the text being laid out
};

}  // namespace

// ---------------------------------------------------------------------------
// 2. Cache
// ---------------------------------------------------------------------------

namespace {

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// A few entries replaced least-recently-used first; a grid paint typically uses
// one to three fonts and pens.
template <typename Entry, std::size_t N = 4>
class SmallCache {
 public:
  template <typename Match, typename Make>
  Entry& Get(Match&& match, Make&& make) {
    ++clock_;
    std::size_t victim = 0;
    for (std::size_t i = 0; i < N; ++i) {
      if (slots_[i] && match(*slots_[i])) {
        lastUse_[i] = clock_;
        return *slots_[i];
      }
      if (!slots_[i] || lastUse_[i] < lastUse_[victim]) victim = i;
      if (!slots_[i]) break;
    }
    slots_[victim].reset();
    slots_[victim].emplace(make());
    lastUse_[victim] = clock_;
    return *slots_[victim];
  }

 private:
  std::array<std::optional<Entry>, N> slots_;
  std::array<unsigned, N> lastUse_{};
  unsigned clock_ = 0;
};

struct FontEntry {
  TFont key;  // colour cleared: the colour does not change the QFont
  QFont font;
  QFontMetrics metrics;
  unsigned serial;                      // tells entries apart when one replaces another
  std::shared_ptr<LatinGlyphs> latin;  // null: every text goes through the shaper
  // The last text measured with this font, its width and, when it was laid out
  // without the shaper, its glyphs (`run` points into `line`).
  std::string memoText{};
  int memoWidth = -1;
  bool memoGlyphs = false;
  GlyphLine line{};
  QGlyphRun run{};
};

// What was learnt of a font's Latin shaping outlives its FontEntry, so a paint that
// cycles through more fonts than the font cache holds does not learn it again.
struct LatinEntry {
  TFont key;
  std::shared_ptr<LatinGlyphs> glyphs;
};

struct PenEntry {
  QRgb rgb;
  int width;
  Qt::PenStyle style;
  QPen pen;
};

Qt::PenStyle ToQtPenStyle(TPenStyle style) {
  switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    case psSolid:
    case psInsideFrame:
    default: return Qt::SolidLine;
  }
}

Qt::BrushStyle ToQtBrushStyle(TBrushStyle style) {
  switch (style) {
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    case bsClear: return Qt::NoBrush;
    case bsSolid:
    default: return Qt::SolidPattern;
  }
}

}  // namespace

struct TCanvas::Cache {
  SmallCache<FontEntry> fonts;
  SmallCache<PenEntry> pens;
  SmallCache<LatinEntry, 16> latin;
  unsigned nextSerial = 1;
  // What this canvas last gave the painter; a copy shares the painter's font data,
  // so a change made to the painter behind our back is seen.
  std::optional<QFont> painterFont;
  unsigned painterFontSerial = 0;

  FontEntry& Font(const TFont& font) {
    TFont key = font;
    key.SetColor(0);
    return fonts.Get([&](const FontEntry& e) { return e.key == key; },
                     [&] {
                       QFont qfont = key.ToQFont();
                       FontEntry entry{.key = key,
                                       .font = qfont,
                                       .metrics = QFontMetrics(qfont),
                                       .serial = nextSerial++,
                                       .latin = Latin(key, qfont)};
                       if (entry.latin) entry.run.setRawFont(entry.latin->RawFont());
                       return entry;
                     });
  }

  // Underlined and struck-out text keeps the shaper: its decoration is drawn with it.
  std::shared_ptr<LatinGlyphs> Latin(const TFont& key, const QFont& qfont) {
    if (key.Style() & (fsUnderline | fsStrikeOut)) return nullptr;
    return latin
        .Get([&](const LatinEntry& e) { return e.key == key; },
             [&] { return LatinEntry{key, std::make_shared<LatinGlyphs>(qfont)}; })
        .glyphs;
  }

  const QPen& Pen(const QColor& color, int width, Qt::PenStyle style) {
    const QRgb rgb = color.rgba();
    return pens
        .Get([&](const PenEntry& e) { return e.rgb == rgb && e.width == width && e.style == style; },
             [&] {
               QPen pen(color, width, style, Qt::FlatCap, Qt::MiterJoin);
               return PenEntry{rgb, width, style, pen};
             })
        .pen;
  }

  void ApplyFont(QPainter& painter, const FontEntry& entry) {
    if (painterFont && painterFontSerial == entry.serial && painter.font().isCopyOf(*painterFont))
      return;
    painter.setFont(entry.font);
    painterFont = painter.font();
    painterFontSerial = entry.serial;
  }

  int Width(FontEntry& entry, const std::string& text) {
    if (text.empty()) return 0;
    if (entry.memoWidth < 0 || entry.memoText != text) {
      entry.memoText = text;
      entry.memoGlyphs = entry.latin && entry.latin->Layout(text, entry.line);
      if (entry.memoGlyphs) {
        entry.memoWidth = entry.line.width;
        entry.run.setRawData(entry.line.glyphs.data(), entry.line.positions.data(),
                             static_cast<int>(entry.line.glyphs.size()));
      } else {
        entry.memoWidth = entry.metrics.horizontalAdvance(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
      }
    }
    return entry.memoWidth;
  }

  // Whether the text just measured is drawn as its glyphs; if not, the painter gets the
  // font for drawText. The glyphs run left to right, as the shaper runs a text of
  // Latin and Common characters unless told otherwise: a right-to-left painter would
  // reorder the neutral characters at the ends, so it keeps the shaper's drawing.
  bool PrepareText(QPainter& painter, FontEntry& entry) {
    if (entry.memoGlyphs && painter.layoutDirection() != Qt::RightToLeft) return true;
    ApplyFont(painter, entry);
    return false;
  }

  // Draws the text just measured with its box's top-left corner at (x, y).
  void DrawText(QPainter& painter, const FontEntry& entry, bool glyphs, int x, int y) {
    const QPointF baseline(x, y + entry.metrics.ascent());
    if (glyphs)
      painter.drawGlyphRun(baseline, entry.run);
    else
      painter.drawText(baseline, QString::fromUtf8(entry.memoText.data(),
                                                   static_cast<qsizetype>(entry.memoText.size())));
  }
};

TCanvas::TCanvas() : cache_(std::make_unique<Cache>()) {}
TCanvas::~TCanvas() = default;

// ---------------------------------------------------------------------------
// 3. Binding
// ---------------------------------------------------------------------------

void TCanvas::Begin(QPainter* painter) {
  painter_ = painter;
  cache_->painterFont.reset();
}

void TCanvas::End() {
  painter_ = nullptr;
  cache_->painterFont.reset();
}

// ---------------------------------------------------------------------------
// 4. Areas
// ---------------------------------------------------------------------------

void TCanvas::FillRect(const TRect& rect) {
  if (!painter_ || rect.IsEmpty() || Brush.Style == bsClear) return;
  if (Brush.Style == bsSolid)
    painter_->fillRect(ToQRect(rect), ToQColor(Brush.Color));
  else
    painter_->fillRect(ToQRect(rect), QBrush(ToQColor(Brush.Color), ToQtBrushStyle(Brush.Style)));
}

void TCanvas::FrameFocusRect(const TRect& rect) {
  if (!painter_ || rect.IsEmpty()) return;
  painter_->save();
  // Dotted and inverting where the device can, so the frame shows on any background
  // and drawing it twice takes it away again.
  QColor color(Qt::black);
  if (painter_->paintEngine() && painter_->paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) {
    painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    color = Qt::white;
  }
  QPen pen(color, 0, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setDashPattern({1, 1});
  painter_->setPen(pen);
  painter_->setBrush(Qt::NoBrush);
  painter_->drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
  painter_->restore();
}

// ---------------------------------------------------------------------------
// 5. Text
// ---------------------------------------------------------------------------

int TCanvas::TextWidth(const std::string& text) { return cache_->Width(cache_->Font(Font), text); }

int TCanvas::TextHeight(const std::string&) { return cache_->Font(Font).metrics.height(); }

void TCanvas::TextRect(const TRect& clip, int x, int y, const std::string& text) {
  if (!painter_) return;
  // The clip box is filled with the brush colour first (unless the brush is clear),
  // as a classic canvas's opaque text output does.
  if (Brush.Style != bsClear && !clip.IsEmpty())
    painter_->fillRect(ToQRect(clip), ToQColor(Brush.Color));
  if (text.empty() || clip.IsEmpty()) return;

  FontEntry& entry = cache_->Font(Font);
  const int width = cache_->Width(entry, text);
  const bool glyphs = cache_->PrepareText(*painter_, entry);
  painter_->setPen(cache_->Pen(ToQColor(Font.Color()), 1, Qt::SolidLine));

  // Ink may stray a pixel beside the advance box (more for italics): only a text with
  // that pixel to spare inside the clip is drawn without clipping.
  const bool inside = (Font.Style() & fsItalic) == 0 && x - 1 >= clip.Left &&
                      x + width + 1 <= clip.Right && y >= clip.Top &&
                      y + entry.metrics.height() <= clip.Bottom;
  if (inside) {  // the common case: no clip state to save
    cache_->DrawText(*painter_, entry, glyphs, x, y);
    return;
  }
  painter_->save();
  painter_->setClipRect(ToQRect(clip), Qt::IntersectClip);
  cache_->DrawText(*painter_, entry, glyphs, x, y);
  painter_->restore();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  FontEntry& entry = cache_->Font(Font);
  const int width = cache_->Width(entry, text);
  if (painter_ && !text.empty()) {
    if (Brush.Style != bsClear)
      painter_->fillRect(QRect(x, y, width, entry.metrics.height()), ToQColor(Brush.Color));
    const bool glyphs = cache_->PrepareText(*painter_, entry);
    painter_->setPen(cache_->Pen(ToQColor(Font.Color()), 1, Qt::SolidLine));
    cache_->DrawText(*painter_, entry, glyphs, x, y);
  }
  penPos_ = {x + width, y};  // the pen ends after the text
}

// ---------------------------------------------------------------------------
// 6. Lines
// ---------------------------------------------------------------------------

void TCanvas::MoveTo(int x, int y) { penPos_ = {x, y}; }

void TCanvas::LineTo(int x, int y) {
  const TPoint from = penPos_;
  penPos_ = {x, y};
  if (!painter_ || Pen.Style == psClear || (from.X == x && from.Y == y)) return;

  const int w = std::max(1, Pen.Width);
  const QColor color = ToQColor(Pen.Color);
  // As on a classic canvas, only a 1-pixel pen draws dashes; wider pens are solid.
  const Qt::PenStyle style = w == 1 ? ToQtPenStyle(Pen.Style) : Qt::SolidLine;

  if (style == Qt::SolidLine && (from.X == x || from.Y == y)) {
    // Straight solid lines are filled rectangles: exact pixels, no pen to build.
    // The line covers its start up to the pixel before its end, w pixels across,
    // centred on the line (a 2-pixel line at y covers y-1 and y).
    QRect band;
    if (from.Y == y) {
      const int left = x > from.X ? from.X : x + 1;
      band = QRect(left, y - w / 2, std::abs(x - from.X), w);
    } else {
      const int top = y > from.Y ? from.Y : y + 1;
      band = QRect(x - w / 2, top, w, std::abs(y - from.Y));
    }
    painter_->fillRect(band, color);
    return;
  }
  // A flat-capped line leaves out its end point.
  painter_->setPen(cache_->Pen(color, w, style));
  painter_->drawLine(from.X, from.Y, x, y);
}

// ---------------------------------------------------------------------------
// 7. Pictures
// ---------------------------------------------------------------------------

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  if (!painter_ || bitmap.Empty()) return;
  painter_->drawImage(QPoint(x, y), bitmap.Image());
}

void TCanvas::StretchDraw(const TRect& rect, const TBitmap& bitmap) {
  if (!painter_ || bitmap.Empty() || rect.IsEmpty()) return;
  painter_->drawImage(ToQRect(rect), bitmap.Image());
}

}  // namespace calcora
