#pragma once

#include <QPaintDevice>
#include <QSize>
#include <QStringList>
#include <memory>

namespace lumadesk {

class RecordingEngine;

// A paint device that draws nothing and writes each call that reaches it as a line of text,
// in device pixels: what the metafile player asks of the rasteriser, record by record, for
// tests that look at calls rather than pixels and for tracing by hand. Lines:
//   clip none | clip region N rects L,T WxH | clip path N elements L,T WxH
//   fill L,T WxH #rrggbb | stroke L,T WxH #rrggbb width W | image L,T WxH
//   text "TEXT" at X,Y size P #rrggbb
class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(QSize size);
    ~RecordingDevice() override;

    QPaintEngine* paintEngine() const override;
    const QStringList& calls() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize m_size;
    std::unique_ptr<RecordingEngine> m_engine;
};

} // namespace lumadesk
