/*
 * Renders the image named by the first argument at six sizes and packs the PNGs into one ICO file,
 * named by the second. The PNGs are all encoded before the directory is written, because each
 * entry holds its image's length and offset.
 */
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int sizes[] = {16, 24, 32, 48, 64, 256};
    QList<QByteArray> pngs;
    for (int s : sizes) {
        QImageReader r(QString::fromLocal8Bit(argv[1]));
        r.setScaledSize(QSize(s, s));
        QImage img = r.read();
        if (img.isNull())
            return 1;
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        img.convertToFormat(QImage::Format_ARGB32).save(&b, "PNG");
        pngs << png;
    }
    QByteArray out;
    // Low byte first whatever the host's byte order, as ICO requires.
    auto u16 = [&](quint16 v) {
        out.append(char(v & 0xff));
        out.append(char(v >> 8));
    };
    auto u32 = [&](quint32 v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    u16(0);
    u16(1);
    u16(quint16(pngs.size()));
    // Image data starts after the 6-byte header and the 16-byte entries: 6 + 16 * 6 = 102 for six
    // images.
    quint32 offset = 6 + 16 * pngs.size();
    for (int i = 0; i < pngs.size(); ++i) {
        int s = sizes[i];
        // 256 does not fit in one byte; the format writes it as 0.
        out.append(char(s >= 256 ? 0 : s));
        out.append(char(s >= 256 ? 0 : s));
        out.append(char(0));
        out.append(char(0));
        u16(1);
        u16(32);
        u32(pngs[i].size());
        u32(offset);
        offset += pngs[i].size();
    }
    for (auto& p : pngs)
        out += p;
    QFile f(QString::fromLocal8Bit(argv[2]));
    f.open(QIODevice::WriteOnly);
    f.write(out);
    // also a 256 png preview
    return 0;
}
