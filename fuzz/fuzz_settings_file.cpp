// Any bytes as a settings file: read as "Загрузить из файла" reads it, then shown and encoded as a
// save would. The read keeps every byte past the file's end as it was.
#include "files/SettingsFile.h"
#include "model/ConfigDocument.h"
#include "model/ConfigImage.h"
#include "model/ImageConversions.h"
#include "model/RowTypes.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

QString FilePath() {
    static const QString path =
        QDir::temp().filePath(QStringLiteral("fuzz_settings_file.%1.zmr").arg(::getpid()));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        QFile file(FilePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    zumir::ImageBytes image;
    image.fill(0xA5);
    const bool read = zumir::ReadSettingsFile(FilePath(), image).Ok();
    QFile::remove(FilePath());
    if (!read)
        return 0;
    for (std::size_t i = size; i < image.size(); ++i)
        if (image[i] != 0xA5)
            std::abort();
    zumir::RowTypeStore rowTypes{};
    zumir::ConfigDocument table;
    zumir::DecodeImage(image, rowTypes, table);
    try {
        zumir::EncodeImage(image, rowTypes, table);
    } catch (const zumir::Error&) {
    }
    return 0;
}
