#include "log/LogText.h"

#include <QtEndian>
#include <algorithm>
#include <utility>

namespace zumir {

// Bytes [start, start + bytes.size()) of the body, read in one go.
class LogBody::Window {
public:
    Window(const LogBody& body, qint64 start, qint64 end)
        : start_(start), bytes_(body.Bytes().Read(start, end - start)), encoding_(body.encoding_) {}
    qint64 Start() const { return start_; }
    qint64 End() const { return start_ + bytes_.size(); }
    unsigned char Byte(qint64 at) const {
        return static_cast<unsigned char>(bytes_[static_cast<qsizetype>(at - start_)]);
    }
    char16_t Unit(qint64 at) const {
        const char* data = bytes_.constData() + (at - start_);
        switch (encoding_) {
        case LogEncoding::Utf16LE:
            return qFromLittleEndian<char16_t>(data);
        case LogEncoding::Utf16BE:
            return qFromBigEndian<char16_t>(data);
        case LogEncoding::Ansi:
        case LogEncoding::Utf8:
            break;
        }
        return static_cast<unsigned char>(*data);
    }

private:
    qint64 start_;
    QByteArray bytes_;
    LogEncoding encoding_;
};

LogBody::LogBody(std::shared_ptr<const LogBytes> bytes) : bytes_(std::move(bytes)) {
    const qint64 size = bytes_->Size();
    encoding_ = LogEncodingOfMark(bytes_->Read(0, std::min<qint64>(size, 3)));
    unit_ = LogUnitSize(encoding_);
    begin_ = LogMark(encoding_).size();
    end_ = begin_ + (size - begin_) / unit_ * unit_;
    // UTF-16 text appended after a lone byte would be read a byte out of step. (UTF-8 reads the
    // same after a cut-short character as at the end, since appended text begins a character.)
    endsOnCharacter_ = end_ == size;
}

bool LogBody::IsLineStart(const Window& window, qint64 q) const {
    const char16_t before = window.Unit(q - unit_);
    if (before == u'\n')
        return true;
    if (before != u'\r')
        return false;
    return q + unit_ > window.End() || window.Unit(q) != u'\n';
}

qint64 LogBody::CharacterBoundary(const Window& window, qint64 at) const {
    switch (encoding_) {
    case LogEncoding::Ansi:
        break;
    case LogEncoding::Utf8:
        // Past the bytes that continue a character; after three of them none can belong to a
        // character begun before.
        for (int steps = 0; steps < 3 && at < window.End() && (window.Byte(at) & 0xC0) == 0x80;
             ++steps)
            ++at;
        break;
    case LogEncoding::Utf16LE:
    case LogEncoding::Utf16BE:
        if (at - 2 >= window.Start() && at + 2 <= window.End() &&
            QChar::isHighSurrogate(window.Unit(at - 2)) && QChar::isLowSurrogate(window.Unit(at)))
            at += 2;
        break;
    }
    return at;
}

qint64 LogBody::PortionStart(qint64 to) const {
    const qint64 lowest = std::max(begin_, to - kPortionUnits - unit_);
    const Window window(*this, begin_ + (lowest - begin_) / unit_ * unit_, to);
    int breaks = 0;
    qint64 lineStart = -1;
    for (qint64 q = to; q > window.Start() && to - q <= kPortionUnits; q -= unit_) {
        if (!IsLineStart(window, q))
            continue;
        if (q < to)
            lineStart = q;
        if (++breaks > kLinesPerPortion)
            return q;
    }
    if (window.Start() == begin_ && to - begin_ <= kPortionUnits)
        return begin_;
    if (lineStart >= 0)
        return lineStart;
    // One line longer than a portion: its end alone.
    const qint64 cut = to - kPortionUnits;
    return CharacterBoundary(window, begin_ + (cut - begin_ + unit_ - 1) / unit_ * unit_);
}

qint64 LogBody::PieceEnd(qint64 from, qint64 to, qint64 size) const {
    if (to - from <= size)
        return to;
    const qint64 limit = from + size / unit_ * unit_;
    const qint64 windowEnd = std::min(to, limit + 8);
    // The end of the piece is looked for from its limit back, in steps that grow: a line break
    // is usually near, and the piece's bytes need not be read twice.
    qint64 q = std::min(to, limit + unit_); // a CR LF across the limit is kept whole
    for (qint64 step = qint64{64} * 1024;; step *= 4) {
        const qint64 start = std::max(from, limit - step / unit_ * unit_);
        const Window window(*this, start, windowEnd);
        for (; q > start; q -= unit_)
            if (IsLineStart(window, q))
                return q;
        if (start == from)
            return CharacterBoundary(window, limit);
    }
}

QByteArray LogBody::Read(qint64 from, qint64 to) const {
    if (to == end_)
        to = bytes_->Size();
    return bytes_->Read(from, to - from);
}

QString LogBody::Text(qint64 from, qint64 to) const {
    return NormalizeLogBreaks(DecodeLogBody(Read(from, to), encoding_, from == begin_));
}

void ForEachTextPiece(const LogBody& body, qint64 from, qint64 to, qint64 size,
                      const std::function<void(QStringView)>& sink) {
    while (from < to) {
        const qint64 end = body.PieceEnd(from, to, size);
        sink(body.Text(from, end));
        from = end;
    }
}

qsizetype MemoryOlderText::PortionStart(QStringView text, qsizetype end) {
    int breaks = 0;
    qsizetype lineStart = -1;
    for (qsizetype i = end - 1; i >= 0 && end - i <= kPortionUnits; --i) {
        if (text[i] != u'\n')
            continue;
        if (i + 1 < end)
            lineStart = i + 1;
        if (++breaks > kLinesPerPortion)
            return i + 1;
    }
    if (end <= kPortionUnits)
        return 0;
    if (lineStart >= 0)
        return lineStart;
    qsizetype cut = end - kPortionUnits;
    if (text[cut].isLowSurrogate() && text[cut - 1].isHighSurrogate())
        ++cut;
    return cut;
}

QString MemoryOlderText::TakeNewest() {
    const qsizetype start = PortionStart(text_, end_);
    QString portion = text_.mid(start, end_ - start);
    end_ = start;
    if (end_ == 0)
        text_.clear();
    return portion;
}

void MemoryOlderText::ForEachPiece(const std::function<void(QStringView)>& sink) const {
    constexpr qsizetype kPieceSize = qsizetype{64} * 1024;
    for (qsizetype at = 0; at < end_;) {
        qsizetype size = std::min(kPieceSize, end_ - at);
        // The pieces are encoded one by one: a character of two units stays in one piece.
        if (at + size < end_ && text_[at + size - 1].isHighSurrogate())
            --size;
        sink(QStringView(text_).mid(at, size));
        at += size;
    }
}

QString FileOlderText::TakeNewest() {
    const qint64 start = body_.PortionStart(end_);
    QString portion = body_.Text(start, end_);
    end_ = start;
    return portion;
}

void FileOlderText::ForEachPiece(const std::function<void(QStringView)>& sink) const {
    ForEachTextPiece(body_, body_.Begin(), end_, 1 << 20, sink);
}

LoadedLog LoadLog(std::shared_ptr<const LogBytes> bytes) {
    LogBody body(std::move(bytes));
    LoadedLog loaded;
    loaded.encoding = body.Encoding();
    loaded.appendable = body.EndsOnCharacter();
    const qint64 start = body.PortionStart(body.End());
    loaded.newest = body.Text(start, body.End());
    loaded.older = std::make_unique<FileOlderText>(std::move(body), start);
    return loaded;
}

} // namespace zumir
