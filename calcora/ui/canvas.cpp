// TCanvas: brush, pen and font drawing over a QPainter bound for one paint.
//
// Sections:
//   1. Cache — the QFont/QFontMetrics of the last few fonts (each with its last text
//      measured and, when laid out, its glyphs) and the QPens of the last few pens, so
//      that a paint switching between a few looks allocates nothing.
//   2. Binding — Begin/End.
//   3. Areas — FillRect, FrameFocusRect.
//   4. Text — TextRect, TextOut, TextWidth, TextHeight.
//   5. Lines — MoveTo, LineTo.
//   6. Pictures — Draw, StretchDraw.
// Latin text is laid out as glyphs by LatinGlyphs (ui/latin_glyphs.h).
//
// Call flow: the grid's paint → Begin(painter) → DrawCell … → FillRect / TextRect /
// LineTo / Draw → Cache::Font / Cache::Pen → QPainter → End(). Text: TextRect / TextOut /
// TextWidth → Cache::Width (LatinGlyphs::Layout, else QFontMetrics) → Cache::DrawText
// (QPainter::drawGlyphRun for a laid-out text, else QPainter::drawText).
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPolygon>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "calcora/ui/graphics.h"
#include "calcora/ui/latin_glyphs.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. Cache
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
    ++FClock;
    std::size_t victim = 0;
    for (std::size_t i = 0; i < N; ++i) {
      if (FSlots[i] && match(*FSlots[i])) {
        FLastUse[i] = FClock;
        return *FSlots[i];
      }
      if (!FSlots[i] || FLastUse[i] < FLastUse[victim]) victim = i;
      if (!FSlots[i]) break;
    }
    FSlots[victim].reset();
    FSlots[victim].emplace(make());
    FLastUse[victim] = FClock;
    return *FSlots[victim];
  }

 private:
  std::array<std::optional<Entry>, N> FSlots;
  std::array<unsigned, N> FLastUse{};
  unsigned FClock = 0;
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
  // font for drawText. A text runs in its own direction, that of its first letter
  // (left to right without one), whatever the painter's: a number or "#ERR" reads
  // left to right in a right-to-left view too. The glyphs of a text of Latin and
  // Common characters run left to right.
  bool PrepareText(QPainter& painter, FontEntry& entry) {
    if (entry.memoGlyphs) return true;
    ApplyFont(painter, entry);
    return false;
  }

  // Draws the text just measured with its box's top-left corner at (x, y).
  void DrawText(QPainter& painter, const FontEntry& entry, bool glyphs, int x, int y) {
    const QPointF baseline(x, y + entry.metrics.ascent());
    if (glyphs) {
      painter.drawGlyphRun(baseline, entry.run);
      return;
    }
    const QString text = QString::fromUtf8(entry.memoText.data(), static_cast<qsizetype>(entry.memoText.size()));
    const Qt::LayoutDirection was = painter.layoutDirection();
    painter.setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    painter.drawText(baseline, text);
    painter.setLayoutDirection(was);
  }
};

TCanvas::TCanvas() : FCache(std::make_unique<Cache>()) {}
TCanvas::~TCanvas() = default;

// ---------------------------------------------------------------------------
// 2. Binding
// ---------------------------------------------------------------------------

void TCanvas::Begin(QPainter* painter, const QPalette* palette) {
  FPainter = painter;
  FPalette = palette;
  FCache->painterFont.reset();
}

void TCanvas::End() {
  FPainter = nullptr;
  FPalette = nullptr;
  FCache->painterFont.reset();
}

QColor TCanvas::Resolve(TColor color) const {
  return FPalette ? ToQColor(color, *FPalette) : ToQColor(color);
}

// ---------------------------------------------------------------------------
// 3. Areas
// ---------------------------------------------------------------------------

void TCanvas::FillRect(const TRect& rect) {
  if (!FPainter || rect.IsEmpty() || Brush.Style == bsClear) return;
  if (Brush.Style == bsSolid)
    FPainter->fillRect(ToQRect(rect), Resolve(Brush.Color));
  else
    FPainter->fillRect(ToQRect(rect), QBrush(Resolve(Brush.Color), ToQtBrushStyle(Brush.Style)));
}

namespace {

QPolygon FocusDots(QPainter& painter, const TRect& rect) {
  // Every other pixel round the frame, counted from its top-left corner and put down
  // one by one: a dashed pen starts its pattern afresh where the device cuts a line, so
  // a frame partly out of view would not match the same frame drawn whole and moved.
  // Right to left the frame is the mirror of that: counted from its top-right corner.
  const int l = rect.Left, t = rect.Top, r = rect.Right - 1, b = rect.Bottom - 1;
  QRect shown(QPoint(l, t), QPoint(r, b));
  if (painter.device() && painter.transform().isIdentity())
    shown &= QRect(0, 0, painter.device()->width(), painter.device()->height());
  QPolygon dots;
  if (shown.isEmpty()) return dots;
  const bool mirrored = painter.layoutDirection() == Qt::RightToLeft;
  if (mirrored) shown = QRect(QPoint(l + r - shown.right(), shown.top()), QPoint(l + r - shown.left(), shown.bottom()));
  const long long w = r - l, h = b - t;
  // Side by side: the pixels of one row (column) of the frame, and how far round the
  // frame each one lies.
  auto row = [&](int y, int x0, int x1, auto along) {
    if (y < shown.top() || y > shown.bottom()) return;
    for (int x = std::max(x0, shown.left()); x <= std::min(x1, shown.right()); ++x)
      if ((along(x) & 1) == 0) dots << QPoint(x, y);
  };
  auto column = [&](int x, int y0, int y1, auto along) {
    if (x < shown.left() || x > shown.right()) return;
    for (int y = std::max(y0, shown.top()); y <= std::min(y1, shown.bottom()); ++y)
      if ((along(y) & 1) == 0) dots << QPoint(x, y);
  };
  row(t, l, r, [&](int x) { return x - l; });
  column(r, t + 1, b, [&](int y) { return w + (y - t); });
  if (h > 0) row(b, l, r - 1, [&](int x) { return w + h + (r - x); });
  if (w > 0) column(l, t + 1, b - 1, [&](int y) { return 2 * w + h + (b - y); });
  if (mirrored)
    for (QPoint& dot : dots) dot.setX(l + r - dot.x());
  return dots;
}

}  // namespace

void TCanvas::FrameFocusRect(const TRect& rect) {
  if (!FPainter || rect.IsEmpty()) return;
  FPainter->save();
  // Dotted and inverting where the device can, so the frame shows on any background
  // and drawing it twice takes it away again.
  QColor color(Qt::black);
  if (FPainter->paintEngine() && FPainter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) {
    FPainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    color = Qt::white;
  }
  FPainter->setPen(QPen(color, 0));
  FPainter->drawPoints(FocusDots(*FPainter, rect));
  FPainter->restore();
}

// ---------------------------------------------------------------------------
// 4. Text
// ---------------------------------------------------------------------------

int TCanvas::TextWidth(const std::string& text) { return FCache->Width(FCache->Font(Font), text); }

int TCanvas::TextHeight(const std::string&) { return FCache->Font(Font).metrics.height(); }

void TCanvas::TextRect(const TRect& clip, int x, int y, const std::string& text) {
  if (!FPainter) return;
  // The clip box is filled with the brush colour first (unless the brush is clear),
  // as a classic canvas's opaque text output does.
  if (Brush.Style != bsClear && !clip.IsEmpty())
    FPainter->fillRect(ToQRect(clip), Resolve(Brush.Color));
  if (text.empty() || clip.IsEmpty()) return;

  FontEntry& entry = FCache->Font(Font);
  const int width = FCache->Width(entry, text);
  const bool glyphs = FCache->PrepareText(*FPainter, entry);
  FPainter->setPen(FCache->Pen(Resolve(Font.Color()), 1, Qt::SolidLine));

  // Ink may stray a pixel beside the advance box (more for italics): only a text with
  // that pixel to spare inside the clip is drawn without clipping.
  const bool inside = (Font.Style() & fsItalic) == 0 && x - 1 >= clip.Left &&
                      x + width + 1 <= clip.Right && y >= clip.Top &&
                      y + entry.metrics.height() <= clip.Bottom;
  if (inside) {  // the common case: no clip state to save
    FCache->DrawText(*FPainter, entry, glyphs, x, y);
    return;
  }
  FPainter->save();
  FPainter->setClipRect(ToQRect(clip), Qt::IntersectClip);
  FCache->DrawText(*FPainter, entry, glyphs, x, y);
  FPainter->restore();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  FontEntry& entry = FCache->Font(Font);
  const int width = FCache->Width(entry, text);
  if (FPainter && !text.empty()) {
    if (Brush.Style != bsClear)
      FPainter->fillRect(QRect(x, y, width, entry.metrics.height()), Resolve(Brush.Color));
    const bool glyphs = FCache->PrepareText(*FPainter, entry);
    FPainter->setPen(FCache->Pen(Resolve(Font.Color()), 1, Qt::SolidLine));
    FCache->DrawText(*FPainter, entry, glyphs, x, y);
  }
  FPenPos = {x + width, y};  // the pen ends after the text
}

// ---------------------------------------------------------------------------
// 5. Lines
// ---------------------------------------------------------------------------

void TCanvas::MoveTo(int x, int y) { FPenPos = {x, y}; }

void TCanvas::LineTo(int x, int y) {
  const TPoint from = FPenPos;
  FPenPos = {x, y};
  if (!FPainter || Pen.Style == psClear || (from.X == x && from.Y == y)) return;

  const int w = std::max(1, Pen.Width);
  const QColor color = Resolve(Pen.Color);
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
    FPainter->fillRect(band, color);
    return;
  }
  // A flat-capped line leaves out its end point.
  FPainter->setPen(FCache->Pen(color, w, style));
  FPainter->drawLine(from.X, from.Y, x, y);
}

// ---------------------------------------------------------------------------
// 6. Pictures
// ---------------------------------------------------------------------------

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  if (!FPainter || bitmap.Empty()) return;
  FPainter->drawImage(QPoint(x, y), bitmap.Image());
}

void TCanvas::StretchDraw(const TRect& rect, const TBitmap& bitmap) {
  if (!FPainter || bitmap.Empty() || rect.IsEmpty()) return;
  FPainter->drawImage(ToQRect(rect), bitmap.Image());
}

}  // namespace calcora
