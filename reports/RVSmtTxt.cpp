/*
 * Works out what two extra layout item kinds print and hooks both into the engine.
 * RegisterSmartText stores one function per kind; when the engine prints such an item, that
 * function rebuilds the properties from the item's text and options, then computes the text at the
 * current rows. A data text is formatted by its DataType or swapped for a looked-up value; a
 * replace text takes that result and compares it with its search text. Registration must come
 * before painting, or the items print nothing.
 */
#include "RVSmtTxt.h"

#include "Money.h"
#include "ReportEngine.h"
#include "ReportFormat.h"

#include <QDateTime>
#include <QJsonObject>

namespace {

// The text of a field as the base data text prints it.
QString baseText(const TReportContext &ctx, const QString &view, const QString &field)
{
    return TlvFormat::ValueText(ctx.FieldValue(view + QLatin1Char('.') + field));
}

// The order must match TRaveDataType, because typeByName casts the index to the enum: "currency"
// is found at index 4, which is Currency.
const char *const TypeNames[] = {"String", "Integer", "Boolean", "Float",    "Currency",
                                 "BCD",    "Date",    "Time",    "DateTime", "Blob",
                                 "Memo",   "Graphic", "LargeInt"};

TRaveDataType typeByName(const QString &name)
{
    for (int i = 0; i < int(std::size(TypeNames)); ++i)
        if (name.compare(QLatin1String(TypeNames[i]), Qt::CaseInsensitive) == 0)
            return TRaveDataType(i);
    return TRaveDataType::String;
}

QDateTime dateTimeOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    // A time alone is put on 30 December 1899, day zero of Delphi dates, so that one date
    // formatter serves all three types.
    if (v.metaType().id() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    return v.toDateTime();
}

} // namespace

void TRaveSmartDataText::SetDataField(const QString &field, const TReportContext &ctx)
{
    DataField = field;
    const TReportView *view = ctx.View(DataView);
    // Row gives 0 for a view without a current row, which an empty view does not have, so the row
    // count is tested first.
    const QVariant v =
        view && view->RowCount() > 0 ? view->Value(ctx.Row(DataView), field) : QVariant();
    DataType = DataTypeOf(v);
}

TRaveDataType DataTypeOf(const QVariant &value)
{
    if (!value.isValid())
        return TRaveDataType::String;
    // Money is a custom type whose id is assigned at run time, so it cannot be a case label below.
    if (value.metaType().id() == qMetaTypeId<Money>())
        return TRaveDataType::Currency;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
        return TRaveDataType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return TRaveDataType::LargeInt;
    case QMetaType::Bool:
        return TRaveDataType::Boolean;
    case QMetaType::Double:
    case QMetaType::Float:
        return TRaveDataType::Float;
    case QMetaType::QDate:
        return TRaveDataType::Date;
    case QMetaType::QTime:
        return TRaveDataType::Time;
    case QMetaType::QDateTime:
        return TRaveDataType::DateTime;
    case QMetaType::QByteArray:
        return TRaveDataType::Blob;
    default:
        return TRaveDataType::String;
    }
}

QString SmartDataText(const TRaveSmartDataText &item, const TReportContext &ctx)
{
    const QVariant value = ctx.FieldValue(item.DataView + QLatin1Char('.') + item.DataField);
    const QString base = TlvFormat::ValueText(value);
    // A null value keeps its base text; formatting it would print it as a zero.
    const bool formatted = !item.DisplayFormat.isEmpty() && !value.isNull();
    // The number, currency and date cases return from inside the switch, so the lookup below is
    // reached by the other types, among them String and LargeInt.
    switch (item.DataType) {
    case TRaveDataType::Integer:
        return formatted ? TlvFormat::FormatFloat(item.DisplayFormat, double(value.toLongLong()))
                         : base;
    case TRaveDataType::Float:
        return formatted ? TlvFormat::FormatFloat(item.DisplayFormat, value.toDouble()) : base;
    case TRaveDataType::Currency:
        if (!formatted)
            return base;
        return TlvFormat::FormatCurrency(item.DisplayFormat,
                                         value.metaType().id() == qMetaTypeId<Money>()
                                             ? value.value<Money>()
                                             : Money::fromDouble(value.toDouble()));
    case TRaveDataType::Date:
    case TRaveDataType::Time:
    case TRaveDataType::DateTime:
        return formatted ? TlvFormat::FormatDateTime(item.DisplayFormat, dateTimeOf(value)) : base;
    default:
        break;
    }
    if (item.LookupDataView.isEmpty() || item.LookupField.isEmpty() || item.LookupDisplay.isEmpty())
        return base;
    // A lookup into the item's own view needs no search: it prints another field of the current
    // row.
    if (item.LookupDataView.compare(item.DataView, Qt::CaseInsensitive) == 0)
        return baseText(ctx, item.DataView, item.LookupDisplay);
    const TReportView *lookup = ctx.View(item.LookupDataView);
    // Keys are compared as printed text, so a number can match a string that prints alike. The
    // first matching row wins.
    if (lookup)
        for (int r = 0; r < lookup->RowCount(); ++r)
            if (TlvFormat::ValueText(lookup->Value(r, item.LookupField)) == base)
                return TlvFormat::ValueText(lookup->Value(r, item.LookupDisplay));
    return item.LookupInvalid;
}

QString ReplaceWhole(const QString &text, const TRaveReplaceText &item)
{
    const Qt::CaseSensitivity cs = item.IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return text.compare(item.SearchText, cs) == 0 ? item.ReplaceText : text;
}

QString ReplaceTextOf(const TRaveReplaceText &item, const TReportContext &ctx)
{
    // The search text is compared with the formatted or looked-up text, not with the raw field
    // value.
    return ReplaceWhole(SmartDataText(item, ctx), item);
}

QString SmartCaption(const TRaveSmartDataText &item)
{
    if (item.DataField.isEmpty())
        return item.Name;
    QString caption = item.DataField;
    // Field CustNo looked up in view Customers with display field Name gives
    // "CustNo»Customers.Name".
    if (!item.LookupDataView.isEmpty())
        caption +=
            QStringLiteral("»") + item.LookupDataView + QLatin1Char('.') + item.LookupDisplay;
    return caption;
}

TRaveSmartDataText SmartDataTextOf(const TLayoutItem &item)
{
    TRaveSmartDataText t;
    const QJsonObject &o = item.extra;
    const int dot = int(item.text.indexOf(QLatin1Char('.')));
    // "Orders.Total" splits into view Orders and field Total; a text without a dot is the field,
    // and the view comes from the options.
    t.DataView = dot < 0 ? o.value(QLatin1String("DataView")).toString() : item.text.left(dot);
    t.DataField = dot < 0 ? item.text : item.text.mid(dot + 1);
    t.Truncate = !item.whole;
    // The type is taken from the options, not from the value. Without it the item is a String and
    // DisplayFormat has no effect.
    t.DataType = typeByName(o.value(QLatin1String("DataType")).toString());
    t.DisplayFormat = o.value(QLatin1String("DisplayFormat")).toString(item.format);
    t.LookupDataView = o.value(QLatin1String("LookupDataView")).toString();
    t.LookupField = o.value(QLatin1String("LookupField")).toString();
    t.LookupDisplay = o.value(QLatin1String("LookupDisplay")).toString();
    t.LookupInvalid = o.value(QLatin1String("LookupInvalid")).toString();
    return t;
}

TRaveReplaceText ReplaceTextItemOf(const TLayoutItem &item)
{
    TRaveReplaceText t;
    // Assigns just the base part; the replace properties are read separately below.
    static_cast<TRaveSmartDataText &>(t) = SmartDataTextOf(item);
    t.IgnoreCase = item.extra.value(QLatin1String("IgnoreCase")).toBool();
    t.SearchText = item.extra.value(QLatin1String("SearchText")).toString();
    t.ReplaceText = item.extra.value(QLatin1String("ReplaceText")).toString();
    return t;
}

void RegisterSmartText()
{
    TReportItemKinds::Register(QStringLiteral("TRaveSmartDataText"),
                               [](const TLayoutItem &item, const TReportContext &ctx) {
                                   return SmartDataText(SmartDataTextOf(item), ctx);
                               });
    TReportItemKinds::Register(QStringLiteral("TRaveReplaceText"),
                               [](const TLayoutItem &item, const TReportContext &ctx) {
                                   return ReplaceTextOf(ReplaceTextItemOf(item), ctx);
                               });
}
