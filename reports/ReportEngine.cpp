/*
 * Reads report layouts from JSON, plans the pages of each report run, and paints any planned page
 * on request. AddReport measures each detail row with the fonts and wrapping that painting uses,
 * then stores row heights and the row range of each page; PaintPage reads them back and draws the
 * items at those rows. The views of a run must therefore keep their rows between the two steps.
 * Layout measures are inches, turned into engine units for drawing. The font, width and wrap
 * caches are shared and unlocked, so calls must not overlap on several threads.
 */
#include "ReportEngine.h"
#include "Services.h"

#include "RecordSet.h"
#include "ReportFormat.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <map>
#include <stdexcept>

namespace {

void ensureFonts()
{
    // The static initialiser runs the substitution once, however often this is called.
    static const bool done = [] {
        // the layouts name Arial; Liberation Sans has its metrics
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    (void)done;
}

// One font of a given size and weight with its metrics and the text widths measured so far. The
// unique_ptr makes it movable but not copyable.
struct TFontCache
{
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
    // Identifies the font in the wrap cache and tells the painter state whether the font must be
    // changed.
    int key = 0;
    // the widths of texts measured at this font: a report measures the same names,
    // addresses and amounts many times (to plan its rows, to cut and to align them)
    mutable QHash<QString, qreal> advances;

    // Measures a text once and then answers from the cache, which is mutable so that the shared
    // const fonts can fill it.
    qreal advance(const QString &text) const
    {
        auto it = advances.constFind(text);
        if (it != advances.cend())
            return *it;
        // At the limit the whole cache is dropped; this costs some measuring again but bounds the
        // memory. Widths are returned by value, so no caller is left with a dangling reference.
        if (advances.size() > 200000)
            advances.clear();
        const qreal width = metrics->horizontalAdvance(text);
        advances.insert(text, width);
        return width;
    }
};

// The font of a size and weight, in the engine's units (pixel size = points * Unit / 72).
const TFontCache &fontOf(double size, bool bold)
{
    // The substitution has to be in place before the first font is built and measured.
    ensureFonts();
    // A std::map keeps its entries in place when others are added. Callers rely on this:
    // paintItems holds one font while it asks for another.
    static std::map<int, TFontCache> cache;
    // Hundredths of a point, doubled, plus one for bold: 10 bold gives 2001 and 9.5 regular gives
    // 1900. Sizes that agree to the hundredth share an entry.
    const int key = int(size * 100) * 2 + (bold ? 1 : 0);
    auto it = cache.find(key);
    if (it == cache.end()) {
        TFontCache c;
        c.font = QFont(QStringLiteral("Arial"));
        c.font.setPixelSize(qRound(size * TReportDocument::Unit / 72.0));
        c.font.setBold(bold);
        // Without hinting and kerning a longer start of a text is not narrower than a shorter one,
        // which the binary search in fitting and the shortcut in wrapLines depend on.
        c.font.setHintingPreference(QFont::PreferNoHinting);
        c.font.setKerning(false);
        c.metrics = std::make_unique<QFontMetricsF>(c.font);
        c.key = key;
        it = cache.emplace(key, std::move(c)).first;
    }
    return it->second;
}

double toUnits(double inches)
{
    return inches * TReportDocument::Unit;
}

// Reports a layout or report error as an exception. It does not return, so callers may go on as if
// their check had passed.
[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

TReportAlign alignOf(QChar c)
{
    if (c == QLatin1Char('r'))
        return TReportAlign::Right;
    if (c == QLatin1Char('c'))
        return TReportAlign::Center;
    // Any other letter means left, so an unknown letter in a font spec also sets the alignment to
    // left.
    return TReportAlign::Left;
}

// "10", "20bc", "6blw": size, then b (bold), l/r/c (alignment), w (printed whole),
// f (a smaller size where the text is wider than its width).
void readFont(const QString &spec, TLayoutItem &item)
{
    // In "20bc" the scan stops at index 2, so the size is 20, then b sets bold and c centres. A
    // spec without leading digits keeps the item's default size.
    int i = 0;
    while (i < spec.size() && (spec.at(i).isDigit() || spec.at(i) == QLatin1Char('.')))
        ++i;
    if (i > 0)
        item.size = spec.left(i).toDouble();
    // The letters may come in any order; of several alignment letters the last one wins.
    for (; i < spec.size(); ++i) {
        const QChar c = spec.at(i);
        if (c == QLatin1Char('b'))
            item.bold = true;
        else if (c == QLatin1Char('w'))
            item.whole = true;
        else if (c == QLatin1Char('f'))
            item.fit = true;
        else
            item.align = alignOf(c);
    }
}

// Absent keys leave the item's defaults alone. The whole object is kept in extra, where registered
// item kinds find properties the engine itself does not read.
void readOptions(const QJsonObject &o, TLayoutItem &item)
{
    if (o.contains(QLatin1String("fill")))
        item.fill = QColor(o.value(QLatin1String("fill")).toString());
    if (o.contains(QLatin1String("pen")))
        item.pen = o.value(QLatin1String("pen")).toDouble();
    if (o.contains(QLatin1String("format")))
        item.format = o.value(QLatin1String("format")).toString();
    item.extra = o;
}

// Builds an item from an array whose first entry is the kind, followed by top and then left; what
// comes after depends on the kind. Entries past the end read as zero or as empty text, so a short
// array is accepted as long as it has a kind.
TLayoutItem readItem(const QJsonArray &a)
{
    TLayoutItem item;
    item.kind = a.at(0).toString();
    auto num = [&](int i) { return a.at(i).toDouble(); };
    if (item.kind == QLatin1String("box")) {
        item.top = num(1);
        item.left = num(2);
        item.width = num(3);
        item.height = num(4);
        if (a.size() > 5)
            readOptions(a.at(5).toObject(), item);
    } else if (item.kind == QLatin1String("hline") || item.kind == QLatin1String("vline")) {
        // The third number is the length: it becomes the width of a horizontal line or the height
        // of a vertical one.
        item.top = num(1);
        item.left = num(2);
        (item.kind == QLatin1String("hline") ? item.width : item.height) = num(3);
        if (a.size() > 4)
            readOptions(a.at(4).toObject(), item);
    } else if (item.kind == QLatin1String("copy")) {
        // A copy has no size of its own; its text names the section to insert at this position.
        item.top = num(1);
        item.left = num(2);
        item.text = a.at(3).toString();
    } else {
        item.top = num(1);
        item.left = num(2);
        item.width = num(3);
        item.text = a.at(4).toString();
        if (a.size() > 5)
            readFont(a.at(5).toString(), item);
        // The last entry is either a plain format string or an options object that may hold a
        // format among other keys.
        if (a.size() > 6) {
            if (a.at(6).isString())
                item.format = a.at(6).toString();
            else
                readOptions(a.at(6).toObject(), item);
        }
    }
    if (item.kind.isEmpty())
        fail(QStringLiteral("layout item without a kind"));
    // "Orders.Total" gives view Orders and field Total, split once here instead of at each print.
    // Fixed texts with a dot are split too, which has no effect because they print item.text.
    const int dot = int(item.text.indexOf(QLatin1Char('.')));
    if (dot > 0) {
        item.view = item.text.left(dot);
        item.field = item.text.mid(dot + 1);
    }
    return item;
}

// An absent or empty object gives a band with present unset, which AddReport takes to mean that
// there is no header or footer. A band with just a height is present and takes up space.
TLayoutBand readBand(const QJsonObject &o)
{
    TLayoutBand band;
    if (o.isEmpty())
        return band;
    band.present = true;
    band.height = o.value(QLatin1String("height")).toDouble();
    for (const QJsonValue &v : o.value(QLatin1String("items")).toArray())
        band.items.append(readItem(v.toArray()));
    return band;
}

// Replaces "{view.field}" in a section name with that value at the current rows.
QString resolveName(const QString &name, const TReportContext &ctx)
{
    // Just the first pair of braces is replaced, and a name without a closing brace is returned as
    // it is.
    const int open = int(name.indexOf(QLatin1Char('{')));
    if (open < 0)
        return name;
    const int close = int(name.indexOf(QLatin1Char('}'), open));
    if (close < 0)
        return name;
    const QString ref = name.mid(open + 1, close - open - 1);
    // With Orders.Kind at "A", "Head{Orders.Kind}" becomes "HeadA", so a row's data can choose the
    // section copied into it.
    return name.left(open) + TlvFormat::ValueText(ctx.FieldValue(ref)) + name.mid(close + 1);
}

QHash<QString, TItemTextFunc> &itemKinds()
{
    // A local static is built on first use, so kinds can be registered from any start-up code
    // without depending on initialisation order.
    static QHash<QString, TItemTextFunc> kinds;
    return kinds;
}

// A text over several lines, wrapped at word boundaries within its width.
bool isMemo(const TLayoutItem &item)
{
    return item.kind == QLatin1String("memo") || item.kind == QLatin1String("textmemo") ||
           item.kind == QLatin1String("parammemo");
}

// The text an item prints at the current rows.
QString itemText(const TLayoutItem &item, const TReportContext &ctx)
{
    if (item.kind == QLatin1String("text") || item.kind == QLatin1String("textmemo"))
        return item.text;
    if (item.kind == QLatin1String("param") || item.kind == QLatin1String("parammemo"))
        return ctx.Param(item.text);
    // A text without a dot has no view, and the one-argument FieldValue then yields an invalid
    // value.
    if (item.kind == QLatin1String("data") || item.kind == QLatin1String("memo"))
        return TlvFormat::ValueText(item.view.isEmpty() ? ctx.FieldValue(item.text)
                                                        : ctx.FieldValue(item.view, item.field),
                                    item.format);
    // Registered kinds are asked last, so a registration cannot replace the kinds handled above.
    if (const TItemTextFunc *f = TReportItemKinds::Find(item.kind))
        return (*f)(item, ctx);
    // An unknown kind gives an empty text, which paintItems skips without an error.
    return QString();
}

} // namespace

// ---- project ---------------------------------------------------------------------------

const TLayoutProject &TLayoutProject::Builtin()
{
    // Loaded on the first call and kept. If loading throws, the static stays uninitialised and the
    // next call tries again.
    static const TLayoutProject project = [] {
        // Resources linked in from a static library are not registered by themselves; without this
        // the file below might not be found.
        Q_INIT_RESOURCE(layouts);
        QFile f(QStringLiteral(":/layouts/TLVReport.json"));
        if (!f.open(QIODevice::ReadOnly))
            fail(QStringLiteral("The report layouts are missing."));
        return FromJson(f.readAll());
    }();
    return project;
}

// Throws on malformed JSON and on items without a kind. Missing keys are not errors: they leave
// empty names, zero sizes or absent bands.
TLayoutProject TLayoutProject::FromJson(const QByteArray &json)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (doc.isNull())
        fail(QStringLiteral("Report layouts: ") + err.errorString() + QStringLiteral(" at ") +
             QString::number(err.offset));
    const QJsonObject root = doc.object();
    TLayoutProject p;
    p.m_name = root.value(QLatin1String("name")).toString();
    for (const QJsonValue &v : root.value(QLatin1String("parameters")).toArray())
        p.m_params << v.toString();
    const QJsonObject sections = root.value(QLatin1String("sections")).toObject();
    for (auto it = sections.begin(); it != sections.end(); ++it)
        p.m_sections.insert(it.key(), readBand(it.value().toObject()));
    const QJsonObject reports = root.value(QLatin1String("reports")).toObject();
    for (auto it = reports.begin(); it != reports.end(); ++it) {
        TLayoutReport r;
        r.name = it.key();
        for (const QJsonValue &pv : it.value().toObject().value(QLatin1String("pages")).toArray()) {
            const QJsonObject po = pv.toObject();
            TLayoutPage page;
            page.name = po.value(QLatin1String("name")).toString();
            for (const QJsonValue &iv : po.value(QLatin1String("items")).toArray())
                page.items.append(readItem(iv.toArray()));
            // The mere presence of the key decides this. A page with a body flows over as many
            // pages as its rows need; one without prints once.
            if (po.contains(QLatin1String("body"))) {
                const QJsonObject b = po.value(QLatin1String("body")).toObject();
                page.hasBody = true;
                page.body.top = b.value(QLatin1String("top")).toDouble();
                page.body.left = b.value(QLatin1String("left")).toDouble();
                page.body.width = b.value(QLatin1String("width")).toDouble();
                page.body.height = b.value(QLatin1String("height")).toDouble();
                page.body.view = b.value(QLatin1String("view")).toString();
                page.body.header = readBand(b.value(QLatin1String("header")).toObject());
                page.body.detail = readBand(b.value(QLatin1String("detail")).toObject());
                page.body.footer = readBand(b.value(QLatin1String("footer")).toObject());
            }
            r.pages.append(page);
        }
        p.m_reports.insert(r.name, r);
    }
    return p;
}

// Gives a pointer into the project's own hash, or null for an unknown name. It holds only while
// the project lives and its reports are not changed; Section works the same way.
const TLayoutReport *TLayoutProject::Report(const QString &name) const
{
    auto it = m_reports.constFind(name);
    return it == m_reports.cend() ? nullptr : &*it;
}

const TLayoutBand *TLayoutProject::Section(const QString &name) const
{
    auto it = m_sections.constFind(name);
    return it == m_sections.cend() ? nullptr : &*it;
}

// ---- views -----------------------------------------------------------------------------

int TRecordSetView::RowCount() const
{
    return m_set ? m_set->RecordCount() : 0;
}

QStringList TRecordSetView::FieldNames() const
{
    return m_set ? m_set->FieldNames() : QStringList();
}

// An unknown field or a missing set gives an invalid value. The row is passed on as it is;
// TReportContext::FieldValue checks its range beforehand.
QVariant TRecordSetView::Value(int row, const QString &field) const
{
    const int index = m_set ? m_set->FieldIndex(field) : -1;
    return index < 0 ? QVariant() : m_set->Value(row, index);
}

// Stores the values in the order of m_fields, so that a field index fits each row. Keys are
// matched with case: a field absent from the map is stored as an invalid value, and keys that are
// not fields are dropped.
void TRowsView::AddRow(const QVariantMap &row)
{
    QVariantList values;
    values.reserve(m_fields.size());
    for (const QString &f : m_fields)
        values << row.value(f);
    m_rows.append(values);
}

int TRowsView::FieldIndex(const QString &field) const
{
    // a field is found by its own name first: "Balance" and "BALANCE" may both be there
    const int exact = int(m_fields.indexOf(field));
    if (exact >= 0)
        return exact;
    // Among names that differ just in case, the first one in field order wins.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TRowsView::Value(int row, const QString &field) const
{
    if (row < 0 || row >= m_rows.size())
        return QVariant();
    const int index = FieldIndex(field);
    return index < 0 ? QVariant() : m_rows.at(row).value(index);
}

// ---- item kinds, context, clock -------------------------------------------------------

namespace TReportItemKinds {
// Registering a kind again replaces its earlier function.
void Register(const QString &kind, TItemTextFunc text)
{
    itemKinds().insert(kind, std::move(text));
}
bool IsRegistered(const QString &kind)
{
    return itemKinds().contains(kind);
}
// The pointer leads into the hash and may dangle after a later Register, so call it at once, as
// itemText does, and do not keep it.
const TItemTextFunc *Find(const QString &kind)
{
    auto it = itemKinds().constFind(kind);
    return it == itemKinds().cend() ? nullptr : &*it;
}
} // namespace TReportItemKinds

// A view without a current row counts as being at row 0, which is why items outside a body print
// the first row of their view. Code that sets current must use lower-case keys.
int TReportContext::Row(const QString &view) const
{
    // the keys are lower case: compared without folding the name into a new string
    for (auto it = current.cbegin(); it != current.cend(); ++it)
        if (it.key().compare(view, Qt::CaseInsensitive) == 0)
            return it.value();
    return 0;
}

QString TReportContext::Param(const QString &name) const
{
    return run ? run->params.value(name) : QString();
}

const TReportView *TReportContext::View(const QString &name) const
{
    if (!run)
        return nullptr;
    // the view of exactly that name, else the first whose name differs only in case
    if (const auto exact = run->views.constFind(name); exact != run->views.cend())
        return exact->get();
    for (auto it = run->views.cbegin(); it != run->views.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().get();
    return nullptr;
}

// Splits at the first dot, so a field name may contain further dots but a view name may not.
QVariant TReportContext::FieldValue(const QString &viewDotField) const
{
    const int dot = int(viewDotField.indexOf(QLatin1Char('.')));
    if (dot < 0)
        return QVariant();
    return FieldValue(viewDotField.left(dot), viewDotField.mid(dot + 1));
}

QVariant TReportContext::FieldValue(const QString &view, const QString &field) const
{
    const TReportView *v = View(view);
    if (!v)
        return QVariant();
    const int row = Row(view);
    // This also covers an empty view, whose row 0 is already out of range.
    if (row < 0 || row >= v->RowCount())
        return QVariant();
    return v->Value(row, field);
}

// ---- text ------------------------------------------------------------------------------

namespace TReportText {

namespace {
// The longest start of text whose width stays within w units.
int fitting(const TFontCache &fc, const QString &text, double w)
{
    // A binary search over the length. The middle is rounded up so that lo = mid always moves on.
    // With five characters 10 wide and w = 35, it tries 3 (fits), then 4 (too wide), and returns
    // 3.
    int lo = 0, hi = int(text.size());
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        // Measured directly rather than through advance, to keep throwaway fragments out of the
        // width cache.
        if (fc.metrics->horizontalAdvance(text.left(mid)) <= w)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// A text wrapped at a font and width: planned once, painted with the same lines.
struct TWrapKey
{
    QString text;
    int font;
    double width;
    bool operator==(const TWrapKey &o) const
    {
        // The cheap number comparisons come first. Comparing the widths exactly is enough, since
        // the same layout item passes the same value each time.
        return font == o.font && width == o.width && text == o.text;
    }
};
size_t qHash(const TWrapKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.width);
}

// Gives at least one line, even for an empty text, and keeps empty paragraphs as empty lines.
QStringList wrapLines(const TFontCache &fc, const QString &text, double w)
{
    QStringList lines;
    QString normal = text;
    // The pair is replaced first; otherwise each Windows line break would turn into two.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &para : normal.split(QLatin1Char('\n'))) {
        // a line that fits whole is kept whole: every start of it that ends at a
        // word fits too (the words are measured without kerning), so adding the
        // words one by one would end with the same line; leading spaces are
        // dropped word by word below
        if (!para.startsWith(QLatin1Char(' ')) && fc.advance(para) <= w) {
            lines << para;
            continue;
        }
        QString line;
        // Repeated spaces yield empty words. Inside a line they put the spaces back, while at its
        // start they vanish.
        const QStringList words = para.split(QLatin1Char(' '));
        for (const QString &word : words) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (fc.advance(candidate) <= w) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            // a word wider than the line is broken between characters
            QString rest = word;
            // The loop stops at a single character even if that is too wide, and each pass takes
            // at least one, so it ends at any width.
            while (fc.advance(rest) > w && rest.size() > 1) {
                QString part = rest.left(fitting(fc, rest, w));
                if (part.isEmpty())
                    part = rest.left(1);
                lines << part;
                rest = rest.mid(part.size());
            }
            // The tail of a broken word starts the next line, where following words may join it.
            line = rest;
        }
        lines << line;
    }
    return lines;
}
} // namespace

// Shortens a text to the longest start that fits the width in inches, without adding an ellipsis.
QString Cut(const QString &text, double size, bool bold, double width)
{
    const TFontCache &fc = fontOf(size, bold);
    const double w = toUnits(width);
    if (fc.advance(text) <= w)
        return text;
    return text.left(fitting(fc, text, w));
}

QStringList Wrap(const QString &text, double size, bool bold, double width)
{
    const TFontCache &fc = fontOf(size, bold);
    // Planning and painting ask for the same wraps, so the second request is answered from here.
    // The key holds the width in inches as passed in, not in units.
    static QHash<TWrapKey, QStringList> wrapped;
    TWrapKey key{text, fc.key, width};
    auto it = wrapped.constFind(key);
    if (it != wrapped.cend())
        return *it;
    if (wrapped.size() > 100000)
        wrapped.clear();
    const QStringList lines = wrapLines(fc, text, toUnits(width));
    wrapped.insert(std::move(key), lines);
    return lines;
}

// Lowers the size by half a point at a time until the text fits: from 10 it tries 9.5, then 9. It
// stops at MinimumFitSize even if the text is still too wide, leaving the cut to the caller. The
// advance returned belongs to the size returned.
double FittingSize(const QString &text, double size, bool bold, double width, double *advance)
{
    double fitting = size;
    double measured = fontOf(fitting, bold).advance(text);
    while (fitting > MinimumFitSize && measured > toUnits(width)) {
        fitting = std::max(MinimumFitSize, fitting - 0.5);
        measured = fontOf(fitting, bold).advance(text);
    }
    if (advance)
        *advance = measured;
    return fitting;
}

// The line spacing in inches, so that it can be added to layout positions.
double LineHeight(double size, bool bold)
{
    return fontOf(size, bold).metrics->lineSpacing() / TReportDocument::Unit;
}

} // namespace TReportText

// ---- document --------------------------------------------------------------------------

TReportDocument::TReportDocument(const TLayoutProject &project)
    : m_project(project), m_printTime(TlvServices::Now())
{
    ensureFonts();
}

// Gives the height a detail row needs at the current rows: the band's own height, or more if a
// memo reaches below it. Sections copied into the band are measured too, at their offset.
double TReportDocument::detailHeight(const TLayoutBand &band, TReportContext &ctx) const
{
    double h = band.height;
    // A std::function, because the lambda has to call itself for nested sections.
    std::function<void(const QList<TLayoutItem> &, double, int)> scan =
        [&](const QList<TLayoutItem> &items, double y0, int depth) {
            for (const TLayoutItem &item : items) {
                if (isMemo(item)) {
                    const int lines =
                        int(TReportText::Wrap(itemText(item, ctx), item.size, item.bold, item.width)
                                .size());
                    // With top 0.05, three lines of 0.15 and the 0.03 margin, a memo needs 0.53,
                    // so a band 0.25 high grows to 0.53.
                    const double need = y0 + item.top +
                                        lines * TReportText::LineHeight(item.size, item.bold) +
                                        0.03;
                    h = std::max(h, need);
                } else if (item.kind == QLatin1String("copy") && depth < 4) {
                    // The depth limit is the one paintItems uses, so what is measured is what gets
                    // painted; it also ends a section that copies itself.
                    if (const TLayoutBand *s = m_project.Section(resolveName(item.text, ctx)))
                        scan(s->items, y0 + item.top, depth + 1);
                }
            }
        };
    scan(band.items, 0, 0);
    return h;
}

// Adds a run and plans its pages; it paints nothing. An unknown report throws before anything is
// stored, so the document stays as it was.
void TReportDocument::AddReport(const TReportRun &run)
{
    const TLayoutReport *report = m_project.Report(run.report);
    if (!report)
        fail(QStringLiteral("Unknown report ") + run.report);
    const int runIndex = int(m_runs.size());
    m_runs.push_back(run);
    // Plans and runs are added in pairs, so a page's run index serves both.
    m_plans.emplace_back();
    TRunPlan &plan = m_plans.back();
    TReportContext ctx;
    ctx.run = &m_runs.back();
    for (int pi = 0; pi < report->pages.size(); ++pi) {
        const TLayoutPage &page = report->pages.at(pi);
        if (!page.hasBody) {
            m_pages.push_back({runIndex, pi, 0, 0, false, false});
            continue;
        }
        const TLayoutBody &body = page.body;
        const TReportView *view = ctx.View(body.view);
        const int rows = view ? view->RowCount() : 0;
        // The heights of all bodies in the run share one vector; base is where this body's rows
        // begin, and PaintPage works out the same offset.
        const size_t base = plan.rowHeights.size();
        plan.rowHeights.reserve(base + size_t(rows));
        const QString key = body.view.toLower();
        for (int r = 0; r < rows; ++r) {
            // The row must be current before it is measured, because memo texts and section names
            // depend on its values.
            ctx.current.insert(key, r);
            plan.rowHeights.push_back(float(detailHeight(body.detail, ctx)));
        }
        const double headerH = body.header.present ? body.header.height : 0;
        const double footerH = body.footer.present ? body.footer.height : 0;
        TPlannedPage current{runIndex, pi, 0, 0, body.header.present, false};
        double y = headerH;
        for (int r = 0; r < rows; ++r) {
            const double h = plan.rowHeights[base + size_t(r)];
            // A page keeps at least one row, so a row taller than the body gets a page instead of
            // looping forever. The small tolerance absorbs rounding in the sums. With body 2.0,
            // header 0.5 and rows of 0.6, two rows reach 1.7 and the third would reach 2.3, so it
            // starts a new page.
            if (current.rowCount > 0 && y + h > body.height + 1e-6) {
                m_pages.push_back(current);
                current = {runIndex, pi, r, 0, body.header.present, false};
                y = headerH;
            }
            ++current.rowCount;
            y += h;
        }
        if (body.footer.present) {
            // a footer that does not fit starts a page with the heading and header
            if (current.rowCount > 0 && y + footerH > body.height + 1e-6) {
                m_pages.push_back(current);
                // This page has no rows; its first row is one past the last, which PaintPage
                // allows for when it picks the footer's row.
                current = {runIndex, pi, rows, 0, body.header.present, false};
            }
            current.footer = true;
        }
        // A body without rows still gives one page, with its header and footer if it has them.
        m_pages.push_back(current);
    }
}

void TReportDocument::SetUpPainter(QPainter &painter, const QPagedPaintDevice &device)
{
    // Any earlier transform is dropped first, then scaled so that Unit engine units make one inch
    // on the device. Painting relies on this scale.
    painter.resetTransform();
    painter.scale(device.logicalDpiX() / Unit, device.logicalDpiY() / Unit);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

// Draws items in layout order, so later ones cover earlier ones. Positions are relative to x0 and
// y0 in inches, and grow is the height a detail row has gained over its band. Copied sections
// recurse with their own origin.
void TReportDocument::paintItems(QPainter &p, const QList<TLayoutItem> &items, double x0, double y0,
                                 TReportContext &ctx, int pageNo, double grow, int depth,
                                 TPaintState &state) const
{
    for (const TLayoutItem &item : items) {
        const double x = x0 + item.left;
        const double y = y0 + item.top;
        if (item.kind == QLatin1String("copy")) {
            if (depth >= 4)
                continue;
            if (const TLayoutBand *s = m_project.Section(resolveName(item.text, ctx)))
                paintItems(p, s->items, x, y, ctx, pageNo, grow, depth + 1, state);
            continue;
        }
        if (item.kind == QLatin1String("box")) {
            // boxes of a detail row grow with it
            const double h = item.height + (grow > 0 ? grow : 0);
            const QRectF r(toUnits(x), toUnits(y), toUnits(item.width), toUnits(h));
            if (item.fill.isValid())
                p.fillRect(r, item.fill);
            if (item.pen > 0) {
                QPen pen(Qt::black);
                pen.setWidthF(item.pen * Unit / 72.0);
                pen.setJoinStyle(Qt::MiterJoin);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
            }
            continue;
        }
        if (item.kind == QLatin1String("hline") || item.kind == QLatin1String("vline")) {
            QPen pen(Qt::black);
            // A line has a minimum width of half a point, whereas a box without a pen gets no
            // outline at all.
            pen.setWidthF(std::max(item.pen, 0.5) * Unit / 72.0);
            p.setPen(pen);
            if (item.kind == QLatin1String("hline"))
                p.drawLine(QPointF(toUnits(x), toUnits(y)),
                           QPointF(toUnits(x + item.width), toUnits(y)));
            else
                p.drawLine(QPointF(toUnits(x), toUnits(y)),
                           QPointF(toUnits(x), toUnits(y + item.height + (grow > 0 ? grow : 0))));
            continue;
        }
        QString text;
        // The total is the page count of the whole document at this moment, so add all reports
        // before painting the first page.
        if (item.kind == QLatin1String("pageinfo"))
            text = QLocale::c().toString(m_printTime, QStringLiteral("MM/dd/yyyy h:mm AP")) +
                   QStringLiteral(" Page ") + QString::number(pageNo + 1) + QLatin1Char('/') +
                   QString::number(PageCount());
        else
            text = itemText(item, ctx);
        if (text.isEmpty())
            continue;
        const bool memo = isMemo(item);
        const double w = toUnits(item.width);
        // an amount too wide for its cell prints smaller, on the same baseline; the
        // width found at the printed size serves the cut and the alignment below
        double textAdvance = -1;
        const double size = item.fit && !memo ? TReportText::FittingSize(text, item.size, item.bold,
                                                                         item.width, &textAdvance)
                                              : item.size;
        const TFontCache &fc = fontOf(size, item.bold);
        // Setting the font is skipped while consecutive texts share it.
        if (state.font != fc.key) {
            p.setFont(fc.font);
            state.font = fc.key;
        }
        p.setPen(Qt::black);
        // Taken at the full size even when the text prints smaller; this is what holds the
        // baseline in place.
        const double ascent = fontOf(item.size, item.bold).metrics->ascent();
        QStringList lines;
        if (memo)
            lines = TReportText::Wrap(text, item.size, item.bold, item.width);
        else if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
            lines = QString(text)
                        .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                        .split(QLatin1Char('\n'));
        else
            lines << text;
        // fixed texts print whole; a data text is cut at its width
        const bool cut = !item.whole && item.kind != QLatin1String("text") &&
                         item.kind != QLatin1String("textmemo");
        double lineY = toUnits(y);
        // The width from FittingSize is that of the whole text, so it can stand for a line only
        // when there is just one.
        const bool measured = lines.size() == 1 && textAdvance >= 0;
        for (QString line : lines) {
            double adv = measured ? textAdvance : fc.advance(line);
            if (cut && adv > w) {
                line.truncate(TReportText::fitting(fc, line, w));
                adv = fc.advance(line);
            }
            // For x = 1, a width of 2 and a text 0.5 wide, right alignment starts at 2.5 and
            // centring at 1.75.
            double lx = toUnits(x);
            if (item.align == TReportAlign::Right)
                lx = toUnits(x + item.width) - adv;
            else if (item.align == TReportAlign::Center)
                lx = toUnits(x) + (toUnits(item.width) - adv) / 2;
            // drawText takes the baseline, so the ascent is added to the top of the line.
            p.drawText(QPointF(lx, lineY + ascent), line);
            lineY += fc.metrics->lineSpacing();
        }
    }
}

// Paints one planned page, counted from 0; a number out of range paints nothing. The painter must
// already be scaled by SetUpPainter.
void TReportDocument::PaintPage(QPainter &painter, int page) const
{
    if (page < 0 || page >= PageCount())
        return;
    const TPlannedPage &pp = m_pages.at(size_t(page));
    const TReportRun &run = m_runs.at(size_t(pp.run));
    // The report is known to exist, since AddReport refused unknown names.
    const TLayoutPage &layout = m_project.Report(run.report)->pages.at(pp.page);
    TReportContext ctx;
    ctx.run = &run;
    TPaintState state;
    paintItems(painter, layout.items, 0, 0, ctx, page, 0, 0, state);
    if (!layout.hasBody)
        return;
    const TLayoutBody &body = layout.body;
    // the rows of this run's bodies before this page's page layout
    size_t base = 0;
    {
        const TLayoutReport *report = m_project.Report(run.report);
        for (int pi = 0; pi < pp.page; ++pi)
            if (report->pages.at(pi).hasBody)
                if (const TReportView *v = ctx.View(report->pages.at(pi).body.view))
                    base += size_t(v->RowCount());
    }
    const TRunPlan &plan = m_plans.at(size_t(pp.run));
    double y = body.top;
    if (pp.header) {
        paintItems(painter, body.header.items, body.left, y, ctx, page, 0, 0, state);
        y += body.header.height;
    }
    const QString key = body.view.toLower();
    for (int r = pp.firstRow; r < pp.firstRow + pp.rowCount; ++r) {
        ctx.current.insert(key, r);
        const double h = plan.rowHeights.at(base + size_t(r));
        // A row planned at 0.53 in a band of 0.25 passes 0.28, by which its boxes and vertical
        // lines are lengthened.
        paintItems(painter, body.detail.items, body.left, y, ctx, page, h - body.detail.height, 0,
                   state);
        y += h;
    }
    if (pp.footer) {
        // The footer prints at the last row reached. On a page with just the footer after 12 rows
        // this is 12 + 0 - 1 = 11; without rows it is 0, where fields read as invalid.
        ctx.current.insert(key, std::max(0, pp.firstRow + pp.rowCount - 1));
        paintItems(painter, body.footer.items, body.left, y, ctx, page, 0, 0, state);
    }
}

// Prints the whole document to a device. False means that the device failed or that progress asked
// to stop; pages already sent are not taken back.
bool TReportDocument::Paint(QPagedPaintDevice &device,
                            const std::function<bool(int page)> &progress) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    SetUpPainter(painter, device);
    for (int i = 0; i < PageCount(); ++i) {
        // Called before each page with its number counted from 1.
        if (progress && !progress(i + 1)) {
            painter.end();
            return false;
        }
        // Beginning the painter already opens the first page, so a new one is requested only from
        // the second on.
        if (i > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        PaintPage(painter, i);
    }
    return painter.end();
}
