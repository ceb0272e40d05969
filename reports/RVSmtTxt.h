#pragma once
#include <QString>

struct TLayoutItem;
class TReportContext;
class QVariant;

// Two text kinds a layout may use beyond the engine's own: a data text that
// formats its value by the field's type and can print a looked-up value, and one
// that prints a fixed replacement when its whole text equals a search text.

// The data types of the engine, in order.
enum class TRaveDataType {
    String,
    Integer,
    Boolean,
    Float,
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    Blob,
    Memo,
    Graphic,
    LargeInt
};

struct TRaveSmartDataText
{
    QString Name;
    bool Truncate = true;
    QString DataField;
    QString DataView;
    TRaveDataType DataType = TRaveDataType::String;
    QString DisplayFormat;
    QString LookupDataView;
    QString LookupField;
    QString LookupDisplay;
    QString LookupInvalid;

    // Sets DataField and, from the view's field, DataType (string when the view
    // or field is missing).
    void SetDataField(const QString &field, const TReportContext &ctx);
};

struct TRaveReplaceText : TRaveSmartDataText
{
    bool IgnoreCase = false;
    QString SearchText;
    QString ReplaceText;
};

// The type of a field's value.
TRaveDataType DataTypeOf(const QVariant &value);

// What the components print at the current rows.
QString SmartDataText(const TRaveSmartDataText &item, const TReportContext &ctx);
QString ReplaceTextOf(const TRaveReplaceText &item, const TReportContext &ctx);
// The text a replace component prints for a text: ReplaceText when the whole
// text equals SearchText (without regard to case when IgnoreCase), else the text.
QString ReplaceWhole(const QString &text, const TRaveReplaceText &item);
// The caption a designer shows.
QString SmartCaption(const TRaveSmartDataText &item);

// Makes both kinds known to the engine ("TRaveSmartDataText", "TRaveReplaceText";
// their properties are read from the layout item's options).
void RegisterSmartText();
// Reads the properties of a layout item of these kinds.
TRaveSmartDataText SmartDataTextOf(const TLayoutItem &item);
TRaveReplaceText ReplaceTextItemOf(const TLayoutItem &item);
