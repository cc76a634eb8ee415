#include "files/SiteArchive.h"

#include "files/SiteJournal.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>

namespace zumir {
namespace {

const QChar kReplacement = u'_';

// What no Windows file name holds, beside the control codes ("/" and NUL are Linux's too).
bool IsForbidden(QChar c) {
    static constexpr std::array<char16_t, 9> kForbidden = {u'<',  u'>', u':', u'"', u'/',
                                                           u'\\', u'|', u'?', u'*'};
    return c.unicode() < 0x20 ||
           std::find(kForbidden.begin(), kForbidden.end(), c.unicode()) != kForbidden.end();
}

// CON, PRN, AUX, NUL, COM1..9, LPT1..9: Windows opens the device for such a name, with any
// extension and with blanks after the name part.
bool IsReservedDeviceName(const QString& name) {
    QString stem = name.section(u'.', 0, 0);
    while (stem.endsWith(u' '))
        stem.chop(1);
    stem = stem.toUpper();
    if (stem == u"CON" || stem == u"PRN" || stem == u"AUX" || stem == u"NUL")
        return true;
    return stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT")) &&
           stem[3] >= u'1' && stem[3] <= u'9';
}

// The longest file name both systems take: 255 bytes of UTF-8 (Linux), which is never more than
// Windows' 255 UTF-16 units.
constexpr qsizetype kMostNameBytes = 255;

void CutToFit(QString& name) {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const bool pair = name[i].isHighSurrogate() && i + 1 < name.size();
        const qsizetype width = pair                        ? 4
                                : name[i].unicode() < 0x80  ? 1
                                : name[i].unicode() < 0x800 ? 2
                                                            : 3;
        if (bytes + width > kMostNameBytes) {
            name.truncate(i);
            return;
        }
        bytes += width;
        if (pair)
            ++i;
    }
}

} // namespace

QString SiteFolderName(const QString& site) {
    QString name;
    name.reserve(site.size());
    for (qsizetype i = 0; i < site.size(); ++i) {
        const QChar c = site[i];
        if (c.isHighSurrogate() && i + 1 < site.size() && site[i + 1].isLowSurrogate()) {
            name += c;
            name += site[++i];
        } else if (c.isSurrogate() || IsForbidden(c)) {
            name += kReplacement;
        } else {
            name += c;
        }
    }
    CutToFit(name);
    // Windows drops trailing dots and blanks, so "a." would be "a" there, "." and ".." are the
    // folder itself and the one above.
    for (qsizetype i = name.size(); i > 0 && (name[i - 1] == u'.' || name[i - 1] == u' '); --i)
        name[i - 1] = kReplacement;
    if (IsReservedDeviceName(name)) {
        const qsizetype dot = name.indexOf(u'.');
        name.insert(dot < 0 ? name.size() : dot, kReplacement);
        CutToFit(name);
    }
    return name;
}

QString SiteFolder(const QString& archiveRoot, const QString& site) {
    if (site.isEmpty())
        return archiveRoot;
    return QDir(archiveRoot).filePath(SiteFolderName(site));
}

QStringList ArchiveSites(const QString& archiveRoot) {
    QSet<QString> seen;
    QStringList sites;
    const QDir root(archiveRoot);
    const QStringList folders =
        root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& folder : folders) {
        const QString path = root.filePath(folder);
        if (!QFileInfo::exists(QDir(path).filePath(kJournalFileName)))
            continue;
        const Outcome<std::vector<QString>> named = JournalSites(path);
        if (!named)
            continue;
        for (const QString& site : named.Value()) {
            if (seen.contains(site))
                continue;
            seen.insert(site);
            sites.append(site);
        }
    }
    std::sort(sites.begin(), sites.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return sites;
}

} // namespace zumir
