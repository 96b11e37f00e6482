#include "chromela/ui/metafileplayback.h"

#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "imagelib/codecs/wmf.h"
#include "imagelib/core/pxcanvas.h"

// Last: libwmf defines U8, U16 and U32 as macros, which Qt uses as names.
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>

namespace {

// The surface as a Qt image over the same pixels (blue, green, red, unused).
QImage WrapSurface(PxCanvas& surface) {
  return QImage(surface.GetRow(0), surface.GetWidth(), surface.GetHeight(), surface.GetStride(),
                QImage::Format_RGB32);
}

// ------------------------------------------------------------ placeable WMF

class WmfDrawing : public PlayableMetafile {
 public:
  ~WmfDrawing() override {
    if (!m_Api) return;
    if (m_Open) wmf_mem_close(m_Api);
    wmf_api_destroy(m_Api);
  }

  bool Load(std::vector<BYTE> bytes) {
    m_Bytes = std::move(bytes);
    if (!PxImageWMF::ParsePlaceableHeader(m_Bytes.data(), m_Bytes.size(), m_Placeable) ||
        m_Placeable.inch == 0)
      return false;
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    // Reports stay inside the library; only its error state is read.
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&m_Api, flags, &options) != wmf_E_None) return false;
    if (wmf_mem_open(m_Api, m_Bytes.data(), long(m_Bytes.size())) != wmf_E_None) return false;
    m_Open = true;
    wmfD_Rect used;
    return wmf_scan(m_Api, 0, &used) == wmf_E_None;
  }

  bool Play(PxCanvas& surface, const std::function<bool()>& cancelled) override {
    if (!m_Api || !surface.IsValid()) return false;
    m_Png.clear();
    wmf_gd_t* device = WMF_GD_GetData(m_Api);
    device->type = wmf_gd_png;
    device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
    device->sink.context = &m_Png;
    device->sink.function = &WmfDrawing::Collect;
    device->width = unsigned(surface.GetWidth());
    device->height = unsigned(surface.GetHeight());
    // The placeable bounding box, in the points the device measures in,
    // covers the whole surface.
    const float inch = m_Placeable.inch;
    device->bbox.TL = {0.0f, 0.0f};
    device->bbox.BR = {float(int(m_Placeable.right) - m_Placeable.left) * 72.0f / inch,
                       float(int(m_Placeable.bottom) - m_Placeable.top) * 72.0f / inch};
    wmfD_Rect box = device->bbox;
    wmf_status_function(m_Api, const_cast<std::function<bool()>*>(&cancelled),
                        &WmfDrawing::Status);
    const wmf_error_t played = wmf_play(m_Api, 0, &box);
    // No picture written: stopped on request, or the library gave up.
    if (m_Png.isEmpty()) return played == wmf_E_UserExit;

    const QImage drawn = QImage::fromData(m_Png, "PNG");
    if (drawn.isNull()) return false;
    QImage target = WrapSurface(surface);
    QPainter painter(&target);
    painter.drawImage(0, 0, drawn);
    return true;
  }

 private:
  static int Collect(void* context, char* buffer, int length) {
    if (length <= 0) return 0;
    static_cast<QByteArray*>(context)->append(buffer, length);
    return length;
  }
  static int Status(void* context, float) {
    const auto& cancelled = *static_cast<const std::function<bool()>*>(context);
    return cancelled && cancelled() ? 1 : 0;
  }

  std::vector<BYTE> m_Bytes;  // the library reads from here while it plays
  WmfPlaceableHeader m_Placeable;
  wmfAPI* m_Api = nullptr;
  bool m_Open = false;
  QByteArray m_Png;
};

// ------------------------------------------------------------ enhanced

class EmfDrawing : public PlayableMetafile {
 public:
  bool Load(std::vector<BYTE> bytes) {
    EmfHeader header;
    if (!PxImageWMF::ParseEnhancedHeader(bytes.data(), bytes.size(), header)) return false;
    const int64_t width = int64_t(header.boundsRight) - header.boundsLeft;
    const int64_t height = int64_t(header.boundsBottom) - header.boundsTop;
    generatorOptions options{};
    char noNamespace[] = "";
    options.nameSpace = noNamespace;
    options.verbose = false;
    // The plain records are the drawing; EMF+ comments are left aside, as a
    // metafile player without EMF+ support draws the file.
    options.emfplus = false;
    options.svgDelimiter = true;
    options.imgWidth = double(std::clamp<int64_t>(width, 1, PxImageWMF::kSizeLimit));
    options.imgHeight = double(std::clamp<int64_t>(height, 1, PxImageWMF::kSizeLimit));
    char* svg = nullptr;
    size_t length = 0;
    const int converted = emf2svg(reinterpret_cast<char*>(bytes.data()), bytes.size(), &svg,
                                  &length, &options);
    if (svg) {
      m_Svg = QByteArray(svg, qsizetype(length));
      std::free(svg);
    }
    if (!converted || m_Svg.isEmpty()) return false;
    m_Renderer.load(m_Svg);
    return m_Renderer.isValid();
  }

  bool Play(PxCanvas& surface, const std::function<bool()>& cancelled) override {
    if (!m_Renderer.isValid() || !surface.IsValid()) return false;
    if (cancelled && cancelled()) return true;
    m_Renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    QImage target = WrapSurface(surface);
    QPainter painter(&target);
    m_Renderer.render(&painter, QRectF(0, 0, surface.GetWidth(), surface.GetHeight()));
    return true;
  }

 private:
  QByteArray m_Svg;
  QSvgRenderer m_Renderer;
};

}  // namespace

LibraryMetafilePlayer& LibraryMetafilePlayer::Instance() {
  static LibraryMetafilePlayer player;
  // The SVG renderer's complaints about what the converter wrote are no
  // business of the console.
  static std::once_flag quiet;
  std::call_once(quiet, [] { QLoggingCategory::setFilterRules(QStringLiteral("qt.svg*=false")); });
  return player;
}

std::unique_ptr<PlayableMetafile> LibraryMetafilePlayer::Load(MetafileKind kind,
                                                              std::vector<BYTE> bytes) const {
  try {
    if (kind == MetafileKind::Placeable) {
      auto drawing = std::make_unique<WmfDrawing>();
      if (drawing->Load(std::move(bytes))) return drawing;
    } else {
      auto drawing = std::make_unique<EmfDrawing>();
      if (drawing->Load(std::move(bytes))) return drawing;
    }
  } catch (const std::exception&) {
  }
  return nullptr;
}
