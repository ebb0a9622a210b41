/*
 * Formats one status line from plant readings and live controller variables. The ControllerView
 * constructor resolves names to pointers once, and later calls only read through them, so each
 * line shows the values of that moment. A failed lookup leaves a null pointer, which the
 * formatting turns into "?".
 */
#include "vornbox/turbine_status.h"

#include <cstdio>
#include <cstring>

#include "data/varlookup.h"

namespace {

// The speed chart: the steps of sheet SPDC that the 80 ms group runs (the start and shutdown
// chain); the sheet's 160 ms steps are the remote-control chain, a chart of its own.
constexpr const char* kChartSheet = "SPDC";
constexpr const char* kChartGroup = "_R80";
constexpr const char* kStepField = ".SFC_STEP";

template <typename T>
const T* bind(const std::string& name, char type) {
  void* value = nullptr;
  return get_dbug_address(name.c_str(), &type, 0, &value, nullptr) == kLookupFound ? static_cast<const T*>(value)
                                                                                    : nullptr;
}

bool endsWith(const char* text, const char* tail) {
  const std::size_t n = std::strlen(text), m = std::strlen(tail);
  // The length test comes first, so the pointer never lands before the start of text.
  return n >= m && std::strcmp(text + n - m, tail) == 0;
}

std::string realText(const float* value) {
  if (value == nullptr) return "?";
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", static_cast<double>(*value));
  return text;
}

}  // namespace

ControllerView::ControllerView()
    : speed_(bind<float>("MPU.TURB_SPD.A_NAME", kTypeReal)),
      reference_(bind<float>("IFACE_OUT_SPEED.SPEED_REF.A_NAME", kTypeReal)),
      tripped_(bind<BoolWord>("SHUTDOWNS.ANY_SD.B_NAME", kTypeBool)) {
  // The first and last header entries are left out of the search.
  for (std::int32_t s = 1; s < numDbugHdr - 1; ++s) {
    const DbugHdrEntry& sheet = _dbug_hdr[s];
    if (std::strcmp(sheet.name, kChartSheet) != 0) continue;
    // Here last is inclusive, and a negative first skips the sheet.
    for (std::int32_t v = sheet.first; v >= 0 && v <= sheet.last && v < numDbugVar; ++v) {
      const DbugVarEntry& var = _dbug_var[v];
      if (var.type != kTypeBool || std::strcmp(var.rateGroup, kChartGroup) != 0 || !endsWith(var.name, kStepField))
        continue;
      // Cuts the field suffix: "A08_STEP.SFC_STEP" is kept as "A08_STEP".
      const std::string block(var.name, std::strlen(var.name) - std::strlen(kStepField));
      if (const BoolWord* active = bind<BoolWord>(std::string(kChartSheet) + "." + var.name, kTypeBool))
        steps_.push_back({block, active});
    }
  }
}

std::string ControllerView::activeStep() const {
  // If several steps are active at once, the first in variable-table order is reported.
  for (const Step& s : steps_)
    if (*s.active != 0) return s.name;
  return "none";
}

std::string turbineStatusLine(const PlantReadings& plant, const ControllerView& controller) {
  const char* trip = controller.tripped() == nullptr ? "trip ?" : *controller.tripped() != 0 ? "trip latched" : "no trip";
  char line[256];
  std::snprintf(line, sizeof line,
                "vornbox: turbine %.0f rpm, HP valve %.1f %%, breaker %s; controller speed %s rpm, reference %s rpm, "
                "step %s, %s\n",
                plant.rpm, plant.hpValvePercent, plant.breakerClosed ? "closed" : "open",
                realText(controller.speed()).c_str(), realText(controller.reference()).c_str(),
                controller.activeStep().c_str(), trip);
  return line;
}
