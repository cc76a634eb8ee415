#pragma once
// The earlier log's text, read from the file's bytes a portion at a time: the view shows the
// newest portion and takes older ones only when the operator scrolls to them, so neither the
// start nor the memory grows with the file.
#include "log/LogCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>

namespace zumir {

// The newest lines a portion holds at most, and the units (bytes of a file, characters of a
// text) it spans at most: a line longer than that comes in pieces of about that size.
inline constexpr int kLinesPerPortion = 5000;
inline constexpr qint64 kPortionUnits = qint64{256} * 1024;

// Random access to the bytes of a log file. The bytes do not change while the object lives.
class LogBytes {
public:
    virtual ~LogBytes() = default;
    virtual qint64 Size() const = 0;
    // Bytes [at, at + size), within Size(). Throws Error when they cannot be read.
    virtual QByteArray Read(qint64 at, qint64 size) const = 0;
};

class MemoryLogBytes : public LogBytes {
public:
    explicit MemoryLogBytes(QByteArray bytes) : bytes_(std::move(bytes)) {}
    qint64 Size() const override { return bytes_.size(); }
    QByteArray Read(qint64 at, qint64 size) const override { return bytes_.mid(at, size); }

private:
    QByteArray bytes_;
};

// Where the body of a log file (the bytes after its mark) may be cut so that each piece decodes
// as it does within the whole: after a line break, or inside a line before a byte that begins a
// character (UTF-16: not between the two units of a character).
class LogBody {
public:
    // The encoding is the one the bytes' mark names. Reads the mark.
    explicit LogBody(std::shared_ptr<const LogBytes> bytes);

    LogEncoding Encoding() const { return encoding_; }
    const LogBytes& Bytes() const { return *bytes_; }
    // The body is [Begin(), End()); a lone last byte of UTF-16 lies beyond End() and belongs to
    // the piece that ends there.
    qint64 Begin() const { return begin_; }
    qint64 End() const { return end_; }
    // Whether text can be appended after the bytes as they stand: not after a character cut short.
    bool EndsOnCharacter() const { return endsOnCharacter_; }

    // The start of the newest portion that ends at `to`: at most kLinesPerPortion line breaks,
    // and whole lines within kPortionUnits bytes where at least one fits.
    qint64 PortionStart(qint64 to) const;
    // The end of a piece that begins at `from` and ends by `to`: about `size` bytes, whole lines
    // where one fits.
    qint64 PieceEnd(qint64 from, qint64 to, qint64 size) const;
    // The bytes of [from, to) (with the lone last byte when `to` is End()).
    QByteArray Read(qint64 from, qint64 to) const;
    // The text of [from, to), its breaks CR LF.
    QString Text(qint64 from, qint64 to) const;

private:
    class Window;
    // Whether a line begins at q, which lies in (window start, window end]: q follows LF, or a
    // CR that no LF follows. At the window's end a CR counts: no cut falls between CR and LF.
    bool IsLineStart(const Window& window, qint64 q) const;
    // A cut at `at`, or just after it, that splits no character.
    qint64 CharacterBoundary(const Window& window, qint64 at) const;

    std::shared_ptr<const LogBytes> bytes_;
    LogEncoding encoding_;
    qint64 unit_;
    qint64 begin_;
    qint64 end_;
    bool endsOnCharacter_ = true;
};

// Text that comes before the text a view holds, handed to the view a portion at a time, newest
// first.
class OlderLogText {
public:
    virtual ~OlderLogText() = default;
    virtual bool Empty() const = 0;
    // Takes off and returns the newest portion: it ends where the view's text begins, with a
    // line break or inside a line.
    virtual QString TakeNewest() = 0;
    // Hands what is left to sink, oldest first, in pieces that never split a character of two
    // units. Throws Error when the file cannot be read.
    virtual void ForEachPiece(const std::function<void(QStringView)>& sink) const = 0;
};

// The older part of a text held in memory.
class MemoryOlderText : public OlderLogText {
public:
    // The text before `end`.
    MemoryOlderText(QString text, qsizetype end) : text_(std::move(text)), end_(end) {}
    bool Empty() const override { return end_ == 0; }
    QString TakeNewest() override;
    void ForEachPiece(const std::function<void(QStringView)>& sink) const override;

    // Where the newest portion of text[0, end) begins.
    static qsizetype PortionStart(QStringView text, qsizetype end);

private:
    QString text_;
    qsizetype end_;
};

// The older part of a file's body, read from its bytes when asked.
class FileOlderText : public OlderLogText {
public:
    FileOlderText(LogBody body, qint64 end) : body_(std::move(body)), end_(end) {}
    bool Empty() const override { return end_ <= body_.Begin(); }
    QString TakeNewest() override;
    void ForEachPiece(const std::function<void(QStringView)>& sink) const override;

private:
    LogBody body_;
    qint64 end_;
};

// A log file's bytes as the start of a run sees them: only the mark and the newest portion are
// read, whatever the size.
struct LoadedLog {
    LogEncoding encoding = LogEncoding::Ansi;
    // The newest portion, breaks CR LF. It begins at a line's start unless that line alone is
    // longer than a portion.
    QString newest;
    // Everything before it.
    std::unique_ptr<OlderLogText> older;
    // Whether text can be appended after the bytes as they stand; when not, the file must be
    // written anew first (its last character is cut short).
    bool appendable = true;
};

// Loads a log from any bytes. Takes the bytes' Error when they cannot be read.
LoadedLog LoadLog(std::shared_ptr<const LogBytes> bytes);

// Hands the whole text of a body's bytes in [from, to) to sink, oldest first, in pieces of about
// `size` bytes.
void ForEachTextPiece(const LogBody& body, qint64 from, qint64 to, qint64 size,
                      const std::function<void(QStringView)>& sink);

} // namespace zumir
