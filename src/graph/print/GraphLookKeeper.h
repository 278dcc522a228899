#pragma once
// Keeps the look of a chart while a printout changes it page by page: the chart property
// store writes it into a settings file of a private temporary folder of our own (a fresh, empty
// document each time) and reads it back afterwards. The folder goes with the object.
#include <QString>
#include <memory>

class QTemporaryDir;
class TChartModel;

class TGraphLookKeeper {
public:
    TGraphLookKeeper();
    ~TGraphLookKeeper();
    TGraphLookKeeper(const TGraphLookKeeper &) = delete;
    TGraphLookKeeper &operator=(const TGraphLookKeeper &) = delete;

    // AKind: the graph window's display mode. False when the look could not be written.
    bool Save(const TChartModel &AChart, int AKind, double ADisplayWidth);
    // Reads the saved look back (without the title caption). False when nothing was saved.
    bool Restore(TChartModel &AChart, int AKind, double &ADisplayWidth) const;
    // The settings file; empty when there is none.
    QString FileName() const { return m_file; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};
