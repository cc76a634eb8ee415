#pragma once
// The archive of kept configurations: a root folder ("backups" in the working folder unless a
// setting or `--archive` moves it, to a company's shared folder say) and in it one folder per
// site, which holds the site's read backups, the images written to its consoles, the read-backs
// and its journal (files/SiteJournal.h). Without a site everything stays in the root, as it did
// before there were sites.
#include <QString>
#include <QStringList>

namespace zumir {

// The folder name of a site: the name as it is typed, with only what a file name cannot hold on
// Linux or Windows replaced by "_": the characters <>:"/\|?*, control codes (U+0000..U+001F),
// a character no file system can store (a lone surrogate), trailing dots and blanks, and a
// device name Windows reserves (CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9 in any case, alone or
// before an extension) gets "_" after its name part. A name longer than a file name may be is
// cut to fit (255 bytes of UTF-8, whole characters). The result is one plain component: never
// empty for a site that is not, never "." or "..", never holding a separator, so no site name
// reaches outside the archive. Two sites may share a folder ("A/B" and "A_B", or names that
// differ in case on Windows): their journal records still name each one as typed.
QString SiteFolderName(const QString& site);

// The folder of the site's files in the archive: archiveRoot itself for an empty site.
QString SiteFolder(const QString& archiveRoot, const QString& site);

// The sites that have a journal in the archive, as their names were typed (the journal keeps
// them), sorted without regard to case, each once; the root's own journal's records without a
// site are not a site. A folder without a readable journal is passed over.
QStringList ArchiveSites(const QString& archiveRoot);

} // namespace zumir
