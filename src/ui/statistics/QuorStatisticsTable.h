#pragma once
// The figures of the statistics dialog: which loaded entries get a row (analog and two-state
// tables), and the one text of every cell, which the grids, the CSV file and the printed
// protocol all show. All numbers come from the running statistics the loader kept in each
// entry; nothing here walks the samples.
#include "model/TFlatData.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <memory>
#include <vector>

class TQuorStatisticsTable {
public:
    static constexpr int ColumnCount = 8;

    // The lists are shared, so the rows stay readable while the table lives.
    TQuorStatisticsTable(std::shared_ptr<const TFlatDataLists> ALists, TFlatStatSettings ASettings,
                         QLocale ALocale = QLocale());

    // Indexes into the lists of the analog and the two-state rows, in list order. An analog
    // row: an analog channel chosen itself, or a join entry of an analog pair chosen as a
    // pair. A two-state row: a two-state channel chosen itself or as a pair.
    std::vector<int> AnalogRows;
    std::vector<int> BinaryRows;

    // Cell texts, column 0..7 of data row ARow (0 = first row below the titles).
    QString GetAnalogText(int ACol, int ARow) const;
    QString GetBinaryText(int ACol, int ARow) const;
    // Column titles of the grids (and of the CSV file).
    static QString AnalogHeader(int ACol);
    static QString BinaryHeader(int ACol);

    // The CSV file's text: ";" between cells, CR LF line ends, numbers with ".".
    QString CsvText() const;

    // Device caption, " - ", channel caption, then " [join]" or " [online]".
    static QString Caption(const TFlatData &AData);
    // "", "I", "E" or "IE".
    static QString GetMarksText(const TFlatData &AData);
    // "###########0.0##": one to three decimals, no thousands separator.
    static QString FormatNumber(double AValue, const QLocale &ALocale);
    // Days as "h:m:s" with the hours counted over whole days; rounded to milliseconds first,
    // which are then dropped.
    static QString FormatDuration(double ADays);

    const TFlatData &AnalogEntry(int ARow) const { return *m_lists->GetItem(AnalogRows.at(std::size_t(ARow))); }
    const TFlatData &BinaryEntry(int ARow) const { return *m_lists->GetItem(BinaryRows.at(std::size_t(ARow))); }
    const QLocale &Locale() const { return m_locale; }

private:
    QString analogText(int ACol, const TFlatData &AData, const QLocale &ALocale) const;

    std::shared_ptr<const TFlatDataLists> m_lists;
    TFlatStatSettings m_settings;
    QLocale m_locale;
};
