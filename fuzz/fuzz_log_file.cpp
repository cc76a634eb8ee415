// Any bytes as the log file found at start: decoded by their mark, the text holds CR LF breaks
// only, and encoding it again in the encoding found decodes to the same lines' count. Loaded as
// the start loads it (the newest portion, older portions when asked), the pieces make up exactly
// the text of the whole decode.
#include "log/LogCodec.h"
#include "log/LogText.h"

#include <memory>

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const zumir::DecodedLog log = zumir::DecodeLog(bytes);
    const QString& text = log.text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))
            std::abort();
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            std::abort();
    }
    QByteArray again = zumir::LogMark(log.encoding);
    zumir::AppendEncoded(again, text, log.encoding);
    const zumir::DecodedLog reread = zumir::DecodeLog(again);
    if (reread.encoding != log.encoding || reread.text.count(u'\n') != text.count(u'\n'))
        std::abort();

    zumir::LoadedLog loaded = zumir::LoadLog(std::make_shared<zumir::MemoryLogBytes>(bytes));
    if (loaded.encoding != log.encoding)
        std::abort();
    QString joined;
    if (loaded.older)
        loaded.older->ForEachPiece([&joined](QStringView piece) { joined += piece; });
    joined += loaded.newest;
    if (joined != text)
        std::abort();
    // Taken a portion at a time, newest first, as the view scrolls up.
    if (loaded.older) {
        QString scrolled = loaded.newest;
        while (!loaded.older->Empty())
            scrolled.prepend(loaded.older->TakeNewest());
        if (scrolled != text)
            std::abort();
    }
    return 0;
}
