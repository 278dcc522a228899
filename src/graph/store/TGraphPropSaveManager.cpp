/*
 * Moves a chart's look between the chart model and an ini document with a section per element. A
 * caller sets FileName and the compare mode, then calls OpenStore, the load or save methods it
 * needs, Save when the document is to reach the disk, and CloseStore. readElement and writeElement
 * carry an element through the shared section functions; loading either assigns what was read or,
 * with CompareOnly, records in Differs that file and chart disagree. The back picture is a
 * separate file beside the settings file, copied while the look is saved. The view lists use a
 * document of their own.
 */
#include "TGraphPropSaveManager.h"

#include "graph/chart/ChartModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcChartStore, "quor.graph.store")

namespace {

// Far beyond any chart settings file (a history chart with many series holds a few thousand
// lines); a larger file is not one of ours and is not parsed.
constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;
// The size limit alone does not bound the lines: 4 MiB of bare line breaks would be over four
// million of them.
constexpr qsizetype MaxFileLines = 40000;

// 1.2e-5 days are 1.04 s, so widths of 2 and 2.00001 days (0.86 s apart) count as equal.
constexpr double DisplayWidthTolerance = 1.2e-5;  // days, about one second

const QString secGeneral = QStringLiteral("General");
const QString secDisplay = QStringLiteral("Display");
const QString secTitle = QStringLiteral("Title");
const QString secPanel = QStringLiteral("Panel");
const QString secLegend = QStringLiteral("Legend");
const QString secZoom = QStringLiteral("Zoom");
const QString secCustomAxes = QStringLiteral("CustomAxes");
const QString secSeries = QStringLiteral("Series");
const QString secAnnotation = QStringLiteral("Annotation");

// Ties a section name to the chart's axis index; the two tables below hold the same four pairs in
// different orders.
struct NamedAxis {
    const char *section;
    int index;
};
// Writing order, and reading order (bottom, top, left, right).
constexpr NamedAxis writeAxes[] = {
    {"BottomAxis", axBottom}, {"LeftAxis", axLeft}, {"TopAxis", axTop}, {"RightAxis", axRight}};
constexpr NamedAxis readAxes[] = {
    {"BottomAxis", axBottom}, {"TopAxis", axTop}, {"LeftAxis", axLeft}, {"RightAxis", axRight}};

// The prefix keeps a series titled "Legend" ("$Ser$Legend") apart from the chart's own "Legend"
// section.
QString seriesSection(const QString &title) { return QStringLiteral("$Ser$") + title; }
// Annotations are numbered from 1, custom axes from 0: the first ones are "$Ant$1" and
// "CustomAxis0".
QString annotationSection(int k) { return QStringLiteral("$Ant$") + QString::number(k); }
QString customAxisSection(int i) { return QStringLiteral("CustomAxis") + QString::number(i); }

// Looks at the raw bytes before any parsing. A missing file is usable, since a first save opens a
// file that does not exist yet; why is set only when the result is true.
bool isUnusable(const QString &fileName, QString &why)
{
    const QFileInfo fi(fileName);
    if (!fi.exists())
        return false;
    if (fi.size() > MaxFileBytes) {
        why = QStringLiteral("%1 bytes").arg(fi.size());
        return true;
    }
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;  // the document reports it
    const QByteArray data = f.readAll();
    // Both kinds of line break are counted, each on its own: a file with bare carriage returns is
    // caught too, and a CR LF pair is not counted twice. With the last line added, 39999 breaks
    // pass and 40000 do not.
    if (data.count('\n') + 1 > MaxFileLines || data.count('\r') + 1 > MaxFileLines) {
        why = QStringLiteral("too many lines");
        return true;
    }
    return false;
}

// Counterpart of BackImageFileFor, by extension and without regard to letter case; 0 means a
// picture the store does not accept.
int kindFromExtension(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("bmp"))
        return 1;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return 2;
    if (ext == QLatin1String("png"))
        return 3;
    if (ext == QLatin1String("gif"))
        return 4;
    return 0;
}

} // namespace

TGraphPropSaveManager::TGraphPropSaveManager() = default;
TGraphPropSaveManager::~TGraphPropSaveManager() = default;

// Returns 0 with a document open, or -1 with none. The compare mode has to be set before this
// call: CompareOnly is kept, while Differs starts again at false.
int TGraphPropSaveManager::OpenStore()
{
    m_ini.reset();
    // Each file opened is a comparison (or load) of its own: what an earlier one found, or a
    // flag set before a save, must not make this one skip its reads.
    Differs = false;
    try {
        QString why;
        if (isUnusable(FileName, why)) {
            qCWarning(lcChartStore, "The chart settings file \"%s\" is damaged (%s); the defaults are used.",
                      qUtf8Printable(FileName), qUtf8Printable(why));
            // A damaged file still opens, as an empty document, so the caller goes on as if no
            // look had been stored.
            m_ini = std::make_unique<TIniFile>(FileName, TIniFile::EmptyTag{});
        } else {
            m_ini = std::make_unique<TIniFile>(FileName);
        }
        return 0;
    } catch (const EIniFileException &e) {
        qCWarning(lcChartStore, "%s", qUtf8Printable(e.message()));
        m_ini.reset();
        return -1;
    }
}

// Only drops the document. Changes meant for the disk need a successful Save() before this.
int TGraphPropSaveManager::CloseStore()
{
    m_ini.reset();
    return 0;
}

// The document stays open whatever the result, so CloseStore is still due after a failure.
bool TGraphPropSaveManager::Save()
{
    if (!m_ini)
        return false;
    try {
        m_ini->UpdateFile();
        return true;
    } catch (const EIniFileException &e) {
        qCWarning(lcChartStore, "%s", qUtf8Printable(e.message()));
        return false;
    }
}

void TGraphPropSaveManager::SetCompareMode(bool differs, bool compareOnly)
{
    Differs = differs;
    CompareOnly = compareOnly;
}

// Reads one element in the current mode. Needs an open document; the public load methods check
// that before they come here.
template <typename Look, typename Fn>
void TGraphPropSaveManager::readElement(const QString &section, Look &look, Fn io)
{
    // Reading goes into a copy that starts as the present look. Keys the file lacks therefore
    // compare as equal, and in a comparison the chart's element stays untouched.
    Look read = look;
    ChartSectionIo sio(*m_ini, section, ChartSectionIo::Dir::Read);
    io(sio, read);
    // One difference settles the comparison, so later elements are neither compared nor assigned.
    if (Differs)
        return;
    if (CompareOnly) {
        if (!(read == look))
            Differs = true;
        return;
    }
    look = read;
}

// The look is not const because the section functions serve both directions; callers hand in a
// copy of the chart's element.
template <typename Look, typename Fn>
void TGraphPropSaveManager::writeElement(const QString &section, Look &look, Fn io)
{
    ChartSectionIo sio(*m_ini, section, ChartSectionIo::Dir::Write);
    io(sio, look);
}

// The picture takes the settings file's name up to the last dot: "Last.gpr" with kind 3 gives
// "Last.png". Kind 1 and unlisted kinds give ".bmp".
QString TGraphPropSaveManager::BackImageFileFor(const QString &settingsFile, int kind)
{
    const QFileInfo fi(settingsFile);
    const char *ext = kind == 2 ? ".jpg" : kind == 3 ? ".png" : kind == 4 ? ".gif" : ".bmp";
    return fi.absolutePath() + u'/' + fi.completeBaseName() + QLatin1String(ext);
}

// Copies the picture beside the settings file and stores the copy's path. Every failure leaves
// written empty, so the key then names no picture and a later load shows none.
void TGraphPropSaveManager::savePanelImage(const PanelLook &panel)
{
    QString written;
    if (panel.BackImageKind != 0 && !panel.BackImagePath.isEmpty()) {
        const QString target = BackImageFileFor(FileName, panel.BackImageKind);
        // A picture loaded from this store is already the target, and nothing needs copying. The
        // canonical path of a missing target is empty and cannot match an existing source.
        const QFileInfo src(panel.BackImagePath);
        // The picture's own bytes are kept (no recompression; GIF cannot be written anew).
        if (src.exists() && src.canonicalFilePath() == QFileInfo(target).canonicalFilePath()) {
            written = target;
        } else if (src.isFile()) {
            // QFile::copy and QFile::rename do not overwrite, hence the removals before each. The
            // copy is complete before the old picture goes, so a failed copy leaves that file in
            // place.
            const QString tmp = target + QStringLiteral(".tmp");
            QFile::remove(tmp);
            if (QFile::copy(src.absoluteFilePath(), tmp)) {
                QFile::remove(target);
                if (QFile::rename(tmp, target))
                    written = target;
            }
            // Clears what a failed copy or rename left behind; after a successful rename there is
            // nothing to remove.
            QFile::remove(tmp);
        }
        if (written.isEmpty())
            qCWarning(lcChartStore, "The back picture \"%s\" could not be kept beside \"%s\".",
                      qUtf8Printable(panel.BackImagePath), qUtf8Printable(FileName));
    }
    m_ini->WriteString(secPanel, QStringLiteral("PanelImage"), written);
}

// Runs after the panel section has been read, so a difference found there ends it early.
void TGraphPropSaveManager::loadPanelImage(PanelLook &panel)
{
    const QString path = m_ini->ReadString(secPanel, QStringLiteral("PanelImage"));
    if (Differs)
        return;
    // Pictures are not compared by content: one named in the file or set on the chart counts as a
    // difference.
    if (CompareOnly) {
        if (!path.isEmpty() || panel.BackImageKind != 0)
            Differs = true;
        return;
    }
    // The old picture is dropped first, so each refusal below leaves the panel without one.
    panel.BackImageKind = 0;
    panel.BackImagePath.clear();
    if (path.isEmpty())
        return;
    // Only the picture the store itself keeps beside the settings file is read. A settings
    // file moved with its picture to another folder (or machine) still names the old place:
    // the picture of that name beside the file is the one.
    QFileInfo pic(path);
    const QString folder = QFileInfo(FileName).absoluteDir().canonicalPath();
    if (!(pic.isFile() && pic.absoluteDir().canonicalPath() == folder)) {
        // Both separators are tried because the stored path may come from another platform:
        // "D:\old\Last.png" gives "Last.png". Without a separator both searches give -1, and the
        // whole string is the name.
        const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
        const QString name = path.mid(cut + 1);
        if (!name.isEmpty())
            pic = QFileInfo(QDir(folder).filePath(name));
    }
    // Tested again because pic may have been replaced above. The extension must be a known one and
    // the image reader must recognise the content.
    const bool beside = pic.isFile() && pic.absoluteDir().canonicalPath() == folder;
    const int kind = kindFromExtension(pic.fileName());
    if (!beside || kind == 0 || !QImageReader(pic.filePath()).canRead()) {
        qCWarning(lcChartStore, "The back picture \"%s\" named in \"%s\" is not used.",
                  qUtf8Printable(path), qUtf8Printable(FileName));
        return;
    }
    panel.BackImageKind = kind;
    panel.BackImagePath = pic.canonicalFilePath();
}

// Fills the open document only; Save() must follow. Looks are copied before writing, since the
// chart is const and the section functions take a changeable look.
void TGraphPropSaveManager::SaveChartLook(const TChartModel &chart, bool includeSeries,
                                          double displayWidth)
{
    if (!m_ini)
        return;
    const ChartSectionContext ctx = context();
    PanelLook panel = chart.Panel;
    m_ini->WriteInteger(secGeneral, QStringLiteral("MarginLeft"), panel.MarginLeft);
    m_ini->WriteInteger(secGeneral, QStringLiteral("MarginRight"), panel.MarginRight);
    m_ini->WriteInteger(secGeneral, QStringLiteral("MarginTop"), panel.MarginTop);
    m_ini->WriteInteger(secGeneral, QStringLiteral("MarginBottom"), panel.MarginBottom);
    m_ini->WriteInteger(secGeneral, QStringLiteral("MarginUnits"), panel.MarginUnits);
    // An infinite or NaN width is stored as 1.0, the value loading also falls back to.
    m_ini->WriteFloat(secDisplay, QStringLiteral("DisplayWidth"),
                      std::isfinite(displayWidth) ? displayWidth : 1.0);

    TitleLook title = chart.Title;
    writeElement(secTitle, title, TitleSectionIo);
    // Only the first line of the title is kept here; an empty title gives an empty caption.
    m_ini->WriteString(secTitle, QStringLiteral("Caption"), title.Text.value(0));
    const std::pair<const char *, const TitleLook *> others[] = {
        {"SubTitle", &chart.SubTitle}, {"SubFoot", &chart.SubFoot}, {"Foot", &chart.Foot}};
    for (const auto &[name, look] : others) {
        // A hidden title, or one whose lines are all empty, gets no section of its own. Loading
        // then finds none and leaves the chart's title as it is.
        if (!look->Visible || look->Text.join(QString()).isEmpty())
            continue;
        TitleLook t = *look;
        writeElement(QLatin1String(name), t, TitleSectionIo);
    }

    writeElement(secPanel, panel, PanelSectionIo);
    savePanelImage(panel);
    LegendLook legend = chart.Legend;
    writeElement(secLegend, legend, LegendSectionIo);
    ZoomLook zoom = chart.Zoom;
    writeElement(secZoom, zoom, ZoomSectionIo);

    auto axisIo = [&ctx](ChartSectionIo &io, AxisLook &a) { AxisSectionIo(io, a, ctx); };
    // The range written is the one the axis shows now, also while it follows the data.
    auto shownAxis = [&chart](int index) {
        AxisLook a = chart.Axis(index);
        // The range goes into the copy, so the chart's own axis limits do not change by saving.
        if (a.Automatic)
            chart.EffectiveRange(index, a.Minimum, a.Maximum);
        return a;
    };
    for (const NamedAxis &na : writeAxes) {
        AxisLook a = shownAxis(na.index);
        writeElement(QLatin1String(na.section), a, axisIo);
    }
    // Axes from axFirstCustom on are the custom ones; the lower bound covers a chart with fewer
    // axes than that.
    const int customCount = std::max(0, int(chart.Axes.size()) - axFirstCustom);
    m_ini->WriteInteger(secCustomAxes, QStringLiteral("Count"), customCount);
    for (int i = 0; i < customCount; ++i) {
        AxisLook a = shownAxis(axFirstCustom + i);
        writeElement(customAxisSection(i), a, axisIo);
    }

    // Leaves out the series count as well as the series sections.
    if (!includeSeries)
        return;
    m_ini->WriteInteger(secSeries, QStringLiteral("Count"), chart.SeriesCount());
    auto seriesIo = [&ctx](ChartSectionIo &io, SeriesLook &s) { SeriesSectionIo(io, s, ctx); };
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        // The title names the section, so two series with equal titles would write to the same
        // one; SeriesTitleAllowed refuses such titles.
        SeriesLook s = chart.Series(i).Look;
        writeElement(seriesSection(s.Title), s, seriesIo);
    }
}

// Applies the file to the chart, or only looks for differences when CompareOnly is set. Sections
// are matched with the elements the chart already has: no axis or series is created or removed
// here.
void TGraphPropSaveManager::LoadChartLook(TChartModel &chart, double &displayWidth,
                                          bool withCaption)
{
    if (!m_ini)
        return;
    const ChartSectionContext ctx = context();
    {
        PanelLook p = chart.Panel;
        // Missing margins become 7, 3, 4 and 4, in percent when the unit is missing too.
        p.MarginLeft = m_ini->ReadInteger(secGeneral, QStringLiteral("MarginLeft"), 7);
        p.MarginRight = m_ini->ReadInteger(secGeneral, QStringLiteral("MarginRight"), 3);
        p.MarginTop = m_ini->ReadInteger(secGeneral, QStringLiteral("MarginTop"), 4);
        p.MarginBottom = m_ini->ReadInteger(secGeneral, QStringLiteral("MarginBottom"), 4);
        p.MarginUnits = std::clamp(m_ini->ReadInteger(secGeneral, QStringLiteral("MarginUnits"), 0), 0, 1);
        // Percent margins beyond 100, or pixel margins beyond the editor's 9999, are damage.
        const int most = p.MarginUnits == 0 ? 100 : 9999;
        // The limit depends on the unit just read: a margin of 250 stays 250 in pixels (unit 1)
        // but becomes 100 in percent (unit 0).
        for (int *m : {&p.MarginLeft, &p.MarginRight, &p.MarginTop, &p.MarginBottom})
            *m = std::clamp(*m, 0, most);
        const double width0 = ChartSectionIo::ParseFloat(
            m_ini->ReadString(secDisplay, QStringLiteral("DisplayWidth")), m_ini->FormatLocale())
                                 .value_or(1.0);
        // A display width is a positive span of days (ten thousand of the largest unit at
        // most); anything else is damage and gives the default.
        const double width = width0 > 0 && width0 <= 1e6 ? width0 : 1.0;
        // Apart from the margins and their unit, p is a copy of the chart's panel, so this
        // comparison concerns those five values alone.
        if (!Differs) {
            if (CompareOnly) {
                if (!(p == chart.Panel) || std::abs(width - displayWidth) > DisplayWidthTolerance)
                    Differs = true;
            } else {
                chart.Panel = p;
                // The stored width reaches the window only for kind 2; for other kinds the
                // caller's value stays.
                if (Kind == 2)
                    displayWidth = width;
            }
        }
    }
    readElement(secPanel, chart.Panel, PanelSectionIo);
    loadPanelImage(chart.Panel);
    readElement(secTitle, chart.Title, TitleSectionIo);
    if (withCaption) {
        // Without the key the present caption comes back as the default, and lines after the first
        // are kept.
        const QString caption =
            m_ini->ReadString(secTitle, QStringLiteral("Caption"), chart.Title.Text.value(0));
        if (chart.Title.Text.isEmpty())
            chart.Title.Text << caption;
        else
            chart.Title.Text[0] = caption;
    }
    const std::pair<const char *, TitleLook *> others[] = {
        {"SubTitle", &chart.SubTitle}, {"SubFoot", &chart.SubFoot}, {"Foot", &chart.Foot}};
    // A title without a section keeps its present look, which matches the writer leaving out
    // hidden and empty ones.
    for (const auto &[name, look] : others)
        if (m_ini->SectionExists(QLatin1String(name)))
            readElement(QLatin1String(name), *look, TitleSectionIo);

    readElement(secLegend, chart.Legend, LegendSectionIo);
    auto axisIo = [&ctx](ChartSectionIo &io, AxisLook &a) { AxisSectionIo(io, a, ctx); };
    for (const NamedAxis &na : readAxes)
        readElement(QLatin1String(na.section), chart.Axis(na.index), axisIo);
    // The chart's own custom axes decide; the file's count is not used.
    for (int i = 0; axFirstCustom + i < int(chart.Axes.size()); ++i)
        readElement(customAxisSection(i), chart.Axis(axFirstCustom + i), axisIo);

    // A template leaves the series as they are. Otherwise each series looks for the section of its
    // own title, so the order of series may differ between file and chart, and one without a
    // section keeps its look.
    if (!ApplyingTemplate) {
        auto seriesIo = [&ctx](ChartSectionIo &io, SeriesLook &s) { SeriesSectionIo(io, s, ctx); };
        for (int i = 0; i < chart.SeriesCount(); ++i) {
            SeriesLook &s = chart.Series(i).Look;
            // Built before the read, because the name depends on the look that is about to be
            // filled.
            const QString section = seriesSection(s.Title);
            if (m_ini->SectionExists(section)) {
                readElement(section, s, seriesIo);
                // The line pen takes the series colour after the read, so a different pen colour
                // does not survive loading.
                s.LinePen.Color = s.Color;
            }
        }
    }
    readElement(secZoom, chart.Zoom, ZoomSectionIo);
    chart.Touch();
}

// Stores the caption, the title's position and the annotations, which SaveChartLook does not cover
// except for the caption. Like it, this fills only the open document.
void TGraphPropSaveManager::SaveTitleAndAnnotations(const TChartModel &chart)
{
    if (!m_ini)
        return;
    const TitleLook &t = chart.Title;
    m_ini->WriteString(secTitle, QStringLiteral("Caption"), t.Text.value(0));
    m_ini->WriteInteger(secTitle, QStringLiteral("Left"), t.Left);
    m_ini->WriteInteger(secTitle, QStringLiteral("Top"), t.Top);
    m_ini->WriteBool(secTitle, QStringLiteral("CustomPosition"), t.CustomPosition);
    // Without annotations neither a count nor a section is written here.
    if (chart.Annotations.empty())
        return;
    m_ini->WriteInteger(secAnnotation, QStringLiteral("Count"), int(chart.Annotations.size()));
    for (std::size_t k = 0; k < chart.Annotations.size(); ++k) {
        AnnotationLook a = chart.Annotations[k];
        writeElement(annotationSection(int(k) + 1), a, AnnotationSectionIo);
    }
}

// Counterpart of SaveTitleAndAnnotations. A load replaces the chart's annotations and sets
// annotationCount and selectedId; a comparison leaves the list's length alone and does not touch
// annotationCount.
void TGraphPropSaveManager::LoadTitleAndAnnotations(TChartModel &chart, int &annotationCount,
                                                    int &selectedId)
{
    if (!m_ini)
        return;
    const QString caption = m_ini->ReadString(secTitle, QStringLiteral("Caption"));
    constexpr int MaxPixels = 10000;
    // Positions are held within 10000 pixels either way: a stored Left of 50000 becomes 10000.
    const int left = std::clamp(m_ini->ReadInteger(secTitle, QStringLiteral("Left"), 0), -MaxPixels, MaxPixels);
    const int top = std::clamp(m_ini->ReadInteger(secTitle, QStringLiteral("Top"), 0), -MaxPixels, MaxPixels);
    const bool custom = m_ini->ReadBool(secTitle, QStringLiteral("CustomPosition"), false);
    TitleLook &t = chart.Title;
    if (!Differs) {
        if (CompareOnly) {
            if (t.Text.value(0) != caption || t.Left != left || t.Top != top || t.CustomPosition != custom)
                Differs = true;
        } else {
            if (t.Text.isEmpty())
                t.Text << caption;
            else
                t.Text[0] = caption;
            t.Left = left;
            t.Top = top;
            t.CustomPosition = custom;
        }
    }
    // Cleared before the section is looked for, so a file without annotations empties the chart's
    // list.
    if (!CompareOnly) {
        chart.Annotations.clear();
        annotationCount = 0;
        selectedId = 0;
    }
    if (!m_ini->SectionExists(secAnnotation))
        return;
    // A count beyond the sections the file holds is damage: only existing sections are read.
    const int n = std::clamp(m_ini->ReadInteger(secAnnotation, QStringLiteral("Count"), 0), 0,
                             int(m_ini->ReadSections().size()));
    // Position in the chart's list, kept apart from k: with sections 1 and 3 present, section 3 is
    // compared with the second annotation.
    std::size_t compared = 0;
    for (int k = 1; k <= n; ++k) {
        const QString section = annotationSection(k);
        if (!m_ini->SectionExists(section))
            continue;
        if (CompareOnly) {
            // The file has more sections than the chart has annotations, and there is nothing left
            // to compare them with.
            if (compared >= chart.Annotations.size())
                break;
            AnnotationLook &a = chart.Annotations[compared++];
            selectedId = a.ID;
            readElement(section, a, AnnotationSectionIo);
            continue;
        }
        AnnotationLook a;
        // The number of the section serves as the ID, gaps included: sections 1 and 3 give a count
        // of 2 and selectedId 3, the last one read.
        a.ID = k;
        readElement(section, a, AnnotationSectionIo);
        chart.Annotations.push_back(a);
        selectedId = k;
        ++annotationCount;
    }
    chart.Touch();
}

// Appends to the list without clearing it, so the caller empties it first. "Last" is added whether
// or not the index can be read; on an exception count stays 0 and the loop never uses the index.
void TGraphPropSaveManager::LoadViewList(std::vector<TDisplayTemplateRecord> &list,
                                         const QString &folder, const QString &indexName)
{
    const QString dir = QDir(folder).absolutePath() + u'/';
    int count = 0;
    std::unique_ptr<TIniFile> index;
    try {
        index = std::make_unique<TIniFile>(dir + indexName + QStringLiteral(".dpt"));
        // The number of sections bounds a damaged count: 900 in a file with three sections becomes
        // 4, and the loop tries numbers 1 to 3.
        count = std::clamp(index->ReadInteger(QStringLiteral("Templates"), QStringLiteral("Count"), 0),
                           0, int(index->ReadSections().size()) + 1);
    } catch (const EIniFileException &e) {
        qCWarning(lcChartStore, "%s", qUtf8Printable(e.message()));
    }
    list.push_back({QStringLiteral("Last"), dir + QStringLiteral("Last.gpr")});
    // Entry 0 is "Last", which was added above with a fixed path, so its section is not read. A
    // count of 3 covers "Last", "Template1" and "Template2".
    for (int k = 1; k < count; ++k) {
        const QString section = QStringLiteral("Template") + QString::number(k);
        if (!index->SectionExists(section))
            continue;
        // Also the base of the default file: entry 2 without a source uses "Template2.gpr" in the
        // views folder.
        const QString defName = QStringLiteral("Template") + QString::number(k);
        list.push_back({index->ReadString(section, QStringLiteral("Name"), defName),
                        index->ReadString(section, QStringLiteral("Source"),
                                          dir + defName + QStringLiteral(".gpr"))});
    }
}

// Writes the index that LoadViewList reads. The list should start with "Last", because entry 0 is
// passed over when reading.
bool TGraphPropSaveManager::SaveViewList(const std::vector<TDisplayTemplateRecord> &list,
                                         const QString &folder, const QString &indexName)
{
    const QString dir = QDir(folder).absolutePath() + u'/';
    try {
        QDir().mkpath(dir);
        // Starts from an empty document, so entries of an earlier, longer list are not carried
        // over.
        TIniFile index(dir + indexName + QStringLiteral(".dpt"), TIniFile::EmptyTag{});
        index.WriteInteger(QStringLiteral("Templates"), QStringLiteral("Count"), int(list.size()));
        for (std::size_t k = 0; k < list.size(); ++k) {
            const QString section = QStringLiteral("Template") + QString::number(k);
            index.WriteString(section, QStringLiteral("Name"), list[k].Name);
            index.WriteString(section, QStringLiteral("Source"), list[k].FileName);
        }
        index.UpdateFile();
        return true;
    } catch (const EIniFileException &e) {
        qCWarning(lcChartStore, "%s", qUtf8Printable(e.message()));
        return false;
    }
}
