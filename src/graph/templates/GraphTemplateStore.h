#pragma once
// Applying a graph template to a chart and writing one: the template's look through the chart
// property store, then its own keys (axis ranges, series width, colour list, report title and
// limit lines). The caller points the store at the template file and opens and closes it
// around these calls.
#include "graph/templates/TLightGraphPattern.h"

#include <bitset>
#include <optional>
#include <functional>

class QWidget;
class TChartModel;
class TColorSchema;
class TGraphPropSaveManager;
class TIniFile;

// Axes a template changed: bit 0 left, 1 right, 2 bottom.
using TTemplateAxes = std::bitset<3>;
inline constexpr std::size_t taLeft = 0, taRight = 1, taBottom = 2;

// Where a variable bottom interval starts: start preset and answered, choice 0 "Start of
// interval", 1 "From start of the record", 2 "As history range". False: cancelled.
using TPatternIntervalPrompt = std::function<bool(TDateTime &AStart, int &AChoice)>;
// The interval prompt dialog over a parent.
TPatternIntervalPrompt PatternIntervalDialog(QWidget *AParent);

// Parts of SaveTemplate: 1 everything, 2 the look, 4 the axis keys.
inline constexpr unsigned tpAll = 1, tpLook = 2, tpAxes = 4;

// Everything but the look: the template keys of the file. An empty prompt shows the dialog.
TTemplateAxes ApplyTemplateAxisRanges(TGraphPropSaveManager &AStore, TChartModel &AChart,
                                      const TPatternIntervalPrompt &APrompt);
// The template in the store onto the chart: look, axes, series width, colour list, title and
// the chart's four limit lines. applySeriesLook gives every series the standard series look
// with its palette colour (the built-in template). Errors propagate after the axes are
// restored and the store's template flag is cleared.
void ApplyTemplate(TGraphPropSaveManager &AStore, TChartModel &AChart, bool AApplySeriesLook,
                   bool AReadCaption, TTemplateAxes &AChanged, const TPatternIntervalPrompt &APrompt = {});
// Writes the template into the store's document and the document to its file; false when the
// file could not be written (the file keeps what it held).
bool SaveTemplate(TGraphPropSaveManager &AStore, const TChartModel &AChart,
                  const TPatternAxesSettings &AAxes, const TColorSchema &AColors,
                  const TPatternAdditionalSettings &AAdditional,
                  const TPatternSeriesSettings &ASeries, unsigned AParts);

// The template settings a file holds, as the editor shows them.
void ReadTemplateSettings(TGraphPropSaveManager &AStore, TPatternAxesSettings &AAxes,
                          TColorSchema &AColors, TPatternAdditionalSettings &AAdditional,
                          TPatternSeriesSettings &ASeries);

// Date-times as the template keys hold them: text in the format locale; a plain number is
// also read (as days).
QString TemplateDateTimeText(const TIniFile &AIni, TDateTime AValue);
std::optional<TDateTime> TemplateDateTimeFromText(const TIniFile &AIni, const QString &AText);
