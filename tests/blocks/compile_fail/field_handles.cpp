// Compiled, not linked, by the build's checks of the field handles: FIELD_CASE 0 must compile;
// each other case reaches a field, or names a device type, wrongly and must not.
#include "blocks/deviceblocks.h"
#include "blocks/fielddefs.h"

namespace {

using namespace fields;

constexpr FieldDef kFields[] = {out("OUT", Real), in("ENBL", Bool), inEach("X", Real), in("AFTER", Int)};

#if FIELD_CASE == 0
constexpr Field<Real> kOut = fieldOf(kFields, "OUT");
constexpr Field<Bool> kEnable = fieldOf(kFields, "ENBL");
constexpr EachField<Real> kX = fieldOf(kFields, "X");
constexpr Field<Int> kAfter = fieldOf(kFields, "AFTER");
#elif FIELD_CASE == 1  // a Bool field through a Real handle
constexpr Field<Real> kEnable = fieldOf(kFields, "ENBL");
#elif FIELD_CASE == 2  // a Bool field through an Int handle, though both are 32-bit words
constexpr Field<Int> kEnable = fieldOf(kFields, "ENBL");
#elif FIELD_CASE == 3  // a misspelt name
constexpr Field<Bool> kEnable = fieldOf(kFields, "ENBLE");
#elif FIELD_CASE == 4  // a member of the repeat group through a single field's handle
constexpr Field<Real> kX = fieldOf(kFields, "X");
#elif FIELD_CASE == 5  // the right handle, read into a word of another type
constexpr Field<Bool> kEnable = fieldOf(kFields, "ENBL");
[[maybe_unused]] float& wrong(const BlockFrame& f) { return f[kEnable]; }
#elif FIELD_CASE == 6  // a device type registered by its name
[[maybe_unused]] bool wrong() { return RegisterDeviceBlock("BI_VORN", {}) == DeviceRegistration::Done; }
#elif FIELD_CASE == 7  // a device type the catalogue lacks
[[maybe_unused]] bool wrong() { return RegisterDeviceBlock(DeviceType::NO_SUCH_VORN, {}) == DeviceRegistration::Done; }
#endif

}  // namespace
