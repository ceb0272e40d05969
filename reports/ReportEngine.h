#pragma once
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class TRecordSet;

// The report engine: layouts as data, a plan of the pages, and one paint
// function for every output. Positions are inches from the paper's top left
// corner (or from the band's), fonts Arial (Liberation Sans) in points.

enum class TReportAlign { Left, Right, Center };

// One printable item of a layout.
struct TLayoutItem
{
    QString kind; // "text", "data", "param", "memo", "textmemo", "parammemo", "box", "hline",
                  // "vline", "copy", "pageinfo", ...
    double top = 0, left = 0, width = 0, height = 0;
    QString text; // fixed text, "view.field", parameter or section name
    double size = 10;
    bool bold = false;
    TReportAlign align = TReportAlign::Left;
    bool whole = false;  // printed whole past its width (else cut at it)
    bool fit = false;    // printed smaller where it is wider than its width
    QString format;      // the picture of a number or date
    QColor fill;         // boxes: invalid means no fill
    double pen = 1;      // boxes and rules: stroke in points (0: none)
    QJsonObject extra;   // what an item kind of its own reads
    QString view, field; // text as "view.field", split once
};

struct TLayoutBand
{
    double height = 0;
    QList<TLayoutItem> items;
    bool present = false;
};

// A region of a page that repeats a band per row of a data view, with a header
// band on every page and a footer band once after the last row.
struct TLayoutBody
{
    double top = 0, left = 0, width = 0, height = 0;
    QString view;
    TLayoutBand header, detail, footer;
};

struct TLayoutPage
{
    QString name;
    QList<TLayoutItem> items;
    bool hasBody = false;
    TLayoutBody body;
};

struct TLayoutReport
{
    QString name;
    QList<TLayoutPage> pages;
};

// The project: reports by name and the shared sections their pages copy.
class TLayoutProject
{
public:
    // The program's own layouts (from the resource), read once.
    static const TLayoutProject &Builtin();
    // Reads a project from its JSON text; throws std::runtime_error with the reason.
    static TLayoutProject FromJson(const QByteArray &json);

    QString Name() const { return m_name; }
    QStringList Parameters() const { return m_params; }
    const TLayoutReport *Report(const QString &name) const;
    const TLayoutBand *Section(const QString &name) const;
    QStringList ReportNames() const { return m_reports.keys(); }

private:
    QString m_name;
    QStringList m_params;
    QHash<QString, TLayoutReport> m_reports;
    QHash<QString, TLayoutBand> m_sections;
};

// The rows a data view reads, by field name.
class TReportView
{
public:
    virtual ~TReportView() = default;
    virtual int RowCount() const = 0;
    // The value of a field: the field of exactly that name, else the first whose
    // name differs only in case.
    virtual QVariant Value(int row, const QString &field) const = 0;
    virtual QStringList FieldNames() const = 0;
};

// A view over a record set's visible rows (the window's rows in the order shown).
class TRecordSetView : public TReportView
{
public:
    explicit TRecordSetView(const TRecordSet *set) : m_set(set) {}
    int RowCount() const override;
    QVariant Value(int row, const QString &field) const override;
    QStringList FieldNames() const override;

private:
    const TRecordSet *m_set;
};

// A view over rows held in memory.
class TRowsView : public TReportView
{
public:
    TRowsView() = default;
    TRowsView(const QStringList &fields, const QList<QVariantList> &rows)
        : m_fields(fields), m_rows(rows)
    {}
    void SetFields(const QStringList &fields) { m_fields = fields; }
    void AddRow(const QVariantList &row) { m_rows.append(row); }
    void AddRow(const QVariantMap &row);
    int RowCount() const override { return int(m_rows.size()); }
    QVariant Value(int row, const QString &field) const override;
    QStringList FieldNames() const override { return m_fields; }

private:
    int FieldIndex(const QString &field) const;

    QStringList m_fields;
    QList<QVariantList> m_rows;
};

// What one report of a document reads: its parameters and data views.
struct TReportRun
{
    QString report;
    QHash<QString, QString> params;
    QHash<QString, std::shared_ptr<const TReportView>> views;
};

// How an item kind of its own prints: the text of the item at the current rows.
class TReportContext;
using TItemTextFunc = std::function<QString(const TLayoutItem &item, const TReportContext &ctx)>;

// Item kinds beyond the engine's own, by name (registered once).
namespace TReportItemKinds {
void Register(const QString &kind, TItemTextFunc text);
bool IsRegistered(const QString &kind);
const TItemTextFunc *Find(const QString &kind);
} // namespace TReportItemKinds

// The data an item reads while its page is painted.
class TReportContext
{
public:
    const TReportRun *run = nullptr;
    QHash<QString, int> current; // row of each view (0 when not named)

    QString Param(const QString &name) const;
    const TReportView *View(const QString &name) const;
    int Row(const QString &view) const;
    // "view.field" at the view's current row; null when the view or row is missing.
    QVariant FieldValue(const QString &viewDotField) const;
    QVariant FieldValue(const QString &view, const QString &field) const;
};

// A document: the reports run in order, planned into pages once; every output
// paints the same plan.
class TReportDocument
{
public:
    explicit TReportDocument(const TLayoutProject &project = TLayoutProject::Builtin());

    // Adds a report's pages (throws std::runtime_error for an unknown report).
    void AddReport(const TReportRun &run);
    int PageCount() const { return int(m_pages.size()); }
    const QDateTime &PrintTime() const { return m_printTime; }
    const TReportRun &Run(int index) const { return m_runs.at(size_t(index)); }
    int RunCount() const { return int(m_runs.size()); }

    // Paints one page with the painter set up for the device (see Begin).
    void PaintPage(QPainter &painter, int page) const;
    // Scales the painter so that positions are in the engine's units on the device.
    static void SetUpPainter(QPainter &painter, const QPagedPaintDevice &device);
    // Paints every page on the device; progress is told each page (1-based) and
    // may stop the work by returning false. False when the painter could not
    // begin or end, or when stopped.
    bool Paint(QPagedPaintDevice &device, const std::function<bool(int page)> &progress = {}) const;

    // Units per inch of the painting coordinates.
    static constexpr double Unit = 720.0;

private:
    struct TPlannedPage
    {
        int run = 0;
        int page = 0;
        int firstRow = 0;
        int rowCount = 0;
        bool header = false;
        bool footer = false;
    };
    struct TRunPlan
    {
        std::vector<float> rowHeights; // inches, per row of the body's view
    };

    // What the painter holds while one page is painted.
    struct TPaintState
    {
        int font = -1; // the key of the font set last (none yet)
    };

    void paintItems(QPainter &p, const QList<TLayoutItem> &items, double x0, double y0,
                    TReportContext &ctx, int pageNo, double grow, int depth,
                    TPaintState &state) const;
    double detailHeight(const TLayoutBand &band, TReportContext &ctx) const;

    const TLayoutProject &m_project;
    std::vector<TReportRun> m_runs;
    std::vector<TRunPlan> m_plans;
    std::vector<TPlannedPage> m_pages;
    QDateTime m_printTime;
};

// Text helpers of the engine (pure; exposed for tests).
namespace TReportText {
// The longest start of text that fits whole within width inches at this font:
// nothing of it runs past the width.
QString Cut(const QString &text, double size, bool bold, double width);
// text broken into lines of at most width inches, at word boundaries (a word
// wider than the width is broken between characters); line breaks kept.
QStringList Wrap(const QString &text, double size, bool bold, double width);
// The size, in steps of half a point down to MinimumFitSize, at which text
// fits within width inches (size itself when it fits); advance, when given,
// takes the text's width at that size in the engine's units.
inline constexpr double MinimumFitSize = 6;
double FittingSize(const QString &text, double size, bool bold, double width,
                   double *advance = nullptr);
// The height of one line of text at this font, in inches.
double LineHeight(double size, bool bold);
} // namespace TReportText
