#include "modbus/slaverequest.h"

#include "modbus/MODUTIL.h"
#include "modbus/ModbusSupport.h"
#include "modbus/wire.h"

namespace {

constexpr std::int32_t kFixedRequest = 6;  // address, function, two 16-bit fields
constexpr std::int32_t kWriteHeader = 7;   // ... and the byte count
constexpr std::uint16_t kCoilOn = 0xFF00;

bool enabled(const BoolWord* w) { return w != nullptr && *w == 1; }

// Codes 1 to 4: a read may run past the table's end; what lies beyond reads as 0.
std::int32_t readItems(const ModbusTableRef& t, bool bits, std::int32_t limit, ModbusFrameBuffer* b) {
  const std::int32_t index = wire::getBe16(b->frame + 2) - t.first;
  const std::int32_t quantity = wire::getBe16(b->frame + 4);
  if (index < 0 || index >= t.count) return kExcIllegalAddress;
  if (quantity > limit) return kExcIllegalValue;
  const std::int32_t bytes =
      bits ? fetchdig(static_cast<const std::uint32_t*>(t.table) + index, quantity, b->frame + 3, t.count - index)
           : fetchreg(static_cast<const std::uint16_t*>(t.table) + index, quantity, b->frame + 3, t.count - index);
  b->frame[2] = static_cast<std::uint8_t>(bytes);
  b->length = bytes + 3;
  return 0;
}

// Codes 5 and 6: with the write enable off (the unit in local) the write is echoed and nothing is
// checked or stored: a plant's writes while in local are no errors of the port, and a peer's master
// link is not turned to single-item writes for good.
std::int32_t writeCoil(const ModSlaveTables& p, ModbusFrameBuffer* b) {
  if (!enabled(p.coilWriteEnable)) return 0;  // the echo
  const std::int32_t index = wire::getBe16(b->frame + 2) - p.coils.first;
  const std::uint16_t value = wire::getBe16(b->frame + 4);
  if (index < 0 || index >= p.coils.count) return kExcIllegalAddress;
  if (value != kCoilOn && value != 0) return kExcIllegalValue;
  const std::uint32_t bit = value == kCoilOn ? 1 : 0;
  if (MOD_SendSysMessage_S6_CMD(p.instance, kModItemBit + bit, index) == 1)
    static_cast<std::uint32_t*>(p.coils.table)[index] = bit;
  return 0;  // the echo
}

std::int32_t writeRegister(const ModSlaveTables& p, ModbusFrameBuffer* b) {
  if (!enabled(p.regWriteEnable)) return 0;  // the echo
  const std::int32_t index = wire::getBe16(b->frame + 2) - p.holdingRegs.first;
  const std::uint16_t value = wire::getBe16(b->frame + 4);
  if (index < 0 || index >= p.holdingRegs.count) return kExcIllegalAddress;
  auto* regs = static_cast<std::uint16_t*>(p.holdingRegs.table);
  if (regs[index] != value && MOD_SendSysMessage_S6_CMD(p.instance, kModItemReg + value, index) == 1)
    regs[index] = value;
  return 0;
}

// Codes 15 and 16: the table bounds first, then, with the write enable off, the normal reply with
// nothing stored, as for codes 5 and 6. The data to store must be what the quantity needs and what
// the frame carries.
std::int32_t writeMany(const ModSlaveTables& p, bool bits, ModbusFrameBuffer* b) {
  if (b->length < kFixedRequest) return kExcIllegalValue;
  const ModbusTableRef& t = bits ? p.coils : p.holdingRegs;
  const std::int32_t index = wire::getBe16(b->frame + 2) - t.first;
  const std::int32_t quantity = wire::getBe16(b->frame + 4);
  if (index < 0 || index + quantity > t.count) return kExcIllegalAddress;
  if (!enabled(bits ? p.coilWriteEnable : p.regWriteEnable)) {
    b->length = kFixedRequest;
    return 0;
  }
  if (b->length < kWriteHeader) return kExcIllegalValue;
  const std::int32_t needed = bits ? (quantity + 7) / 8 : 2 * quantity;
  const std::int32_t limit = bits ? kModMaxWriteBits : kModMaxWriteRegs;
  if (quantity < 1 || quantity > limit || b->frame[6] != needed || b->length != kWriteHeader + needed)
    return kExcIllegalValue;
  if (bits)
    storedig(static_cast<std::uint32_t*>(t.table) + index, quantity, b->frame + kWriteHeader, p.instance, index,
             p.force);
  else
    storereg(static_cast<std::uint16_t*>(t.table) + index, quantity, b->frame + kWriteHeader, p.instance, index,
             p.force);
  b->length = kFixedRequest;  // address, function, start, quantity
  return 0;
}

}  // namespace

std::int32_t mod_serveRequest(const ModSlaveTables& p, ModbusFrameBuffer* b) {
  if (b->length < 2) return kModDrop;
  const std::uint8_t function = b->frame[1];
  const bool fixed = b->length == kFixedRequest;
  switch (function) {
    case 1:
      return fixed ? readItems(p.coils, true, p.bitLimit, b) : kExcIllegalValue;
    case 2:
      return fixed ? readItems(p.discretes, true, p.bitLimit, b) : kExcIllegalValue;
    case 3:
      return fixed ? readItems(p.holdingRegs, false, p.regLimit, b) : kExcIllegalValue;
    case 4:
      return fixed ? readItems(p.inputRegs, false, p.regLimit, b) : kExcIllegalValue;
    case 5:
      return fixed ? writeCoil(p, b) : kExcIllegalValue;
    case 6:
      return fixed ? writeRegister(p, b) : kExcIllegalValue;
    case 8:
      if (b->length < 4) return kExcIllegalValue;
      return wire::getBe16(b->frame + 2) == 0 ? 0 : kExcIllegalFunction;  // the echo of the whole request
    case 15:
      return writeMany(p, true, b);
    case 16:
      return writeMany(p, false, b);
    default:
      return kExcIllegalFunction;
  }
}

void moderror(std::int32_t device, ModbusFrameBuffer* b, std::int32_t code,
              void (*write)(std::int32_t, ModbusFrameBuffer*)) {
  b->frame[1] = static_cast<std::uint8_t>(b->frame[1] | kModExceptionFlag);
  b->frame[2] = static_cast<std::uint8_t>(code);
  b->length = 3;
  write(device, b);
}
