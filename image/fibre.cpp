#include "image/fibre.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define VH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VH_ASAN 1
#endif
#endif

#ifdef VH_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

#if !defined(__x86_64__)
#include <ucontext.h>
#endif

namespace vx {
namespace {

#ifdef VH_ASAN
constexpr std::size_t kMinStack = 2u << 20;  // instrumented frames are several times larger
#else
constexpr std::size_t kMinStack = 512u << 10;
#endif

std::size_t pageSize() {
  static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

// The fibre that is being left, so the arriving one can complete the switch.
thread_local Fibre* leaving = nullptr;

#ifdef VH_ASAN
// The blocks that the frames of a fibre given back in the middle of its work point to stay reachable
// for the leak check, as they were while its stack was a root region: they are lost with the task,
// as on the controller, not leaked by the code that allocated them. The frames are read whole,
// poisoned parts too.
__attribute__((no_sanitize("address"))) void keepWhatFramesHold(const void* low, const void* high) {
  for (auto* word = static_cast<void* const*>(low); word < static_cast<void* const*>(high); ++word)
    if (*word != nullptr) __lsan_ignore_object(*word);
}
#endif

}  // namespace

std::size_t minimumTaskStack() { return kMinStack; }

}  // namespace vx

#if defined(__x86_64__)
// Saves the callee-saved registers, the SSE and x87 control words and the stack pointer of the
// running fibre in *save and continues the fibre whose stack pointer is `next`. A fresh fibre's
// stack is laid out so that this returns into vh_fibre_start, which calls entry(arg) from r13/r12.
extern "C" void vh_fibre_switch(void** save, void* next);
extern "C" void vh_fibre_start();
asm(R"(
  .text
  .globl vh_fibre_switch
  .type vh_fibre_switch, @function
  .p2align 4
vh_fibre_switch:
  .cfi_startproc
  endbr64
  pushq %rbp
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  subq $8, %rsp
  stmxcsr (%rsp)
  fnstcw 4(%rsp)
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  ldmxcsr (%rsp)
  fldcw 4(%rsp)
  addq $8, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  popq %rbp
  ret
  .cfi_endproc
  .size vh_fibre_switch, .-vh_fibre_switch

  .globl vh_fibre_start
  .type vh_fibre_start, @function
  .p2align 4
vh_fibre_start:
  .cfi_startproc
  .cfi_undefined rip
  movq %r12, %rdi
  callq *%r13
  ud2
  .cfi_endproc
  .size vh_fibre_start, .-vh_fibre_start
)");
#endif

namespace vx {

Fibre::~Fibre() {
#if !defined(__x86_64__)
  if (mapping_ == nullptr) delete static_cast<ucontext_t*>(sp_);  // the host thread's own context
#endif
  if (!abandoned_) release();
}

void Fibre::release() {
  if (mapping_ == nullptr) return;
#ifdef VH_ASAN
  // Only a task cut short leaves what it held in its frames; those of a task that ended are not
  // looked at, so that what they still point to stays in the leak check.
  if (leftMidway_) {
#if defined(__x86_64__)
    keepWhatFramesHold(sp_, static_cast<const char*>(stackLow_) + stackSize_);
#else
    keepWhatFramesHold(stackLow_, static_cast<const char*>(stackLow_) + stackSize_);
    keepWhatFramesHold(sp_, static_cast<const char*>(sp_) + sizeof(ucontext_t));  // its registers
#endif
  }
  __lsan_unregister_root_region(stackLow_, stackSize_);
  __asan_unpoison_memory_region(stackLow_, stackSize_);
#endif
#if !defined(__x86_64__)
  delete static_cast<ucontext_t*>(sp_);
#endif
  sp_ = nullptr;
  ::munmap(mapping_, mappingSize_);
  mapping_ = nullptr;
}

bool Fibre::create(std::size_t stackBytes, Entry entry, void* arg) {
  const std::size_t page = pageSize();
  std::size_t size = stackBytes < kMinStack ? kMinStack : stackBytes;
  size = (size + page - 1) / page * page;
  void* m = ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                   -1, 0);
  if (m == MAP_FAILED) return false;
  if (::mprotect(m, page, PROT_NONE) != 0) {
    ::munmap(m, size + page);
    return false;
  }
  mapping_ = m;
  mappingSize_ = size + page;
  stackLow_ = static_cast<char*>(m) + page;
  stackSize_ = size;
#ifdef VH_ASAN
  // Pointers held only in a blocked task's frames keep what they point to alive.
  __lsan_register_root_region(stackLow_, stackSize_);
#endif
  auto top = reinterpret_cast<std::uintptr_t>(stackLow_) + size;
#if defined(__x86_64__)
  auto* slot = reinterpret_cast<std::uint64_t*>(top & ~std::uintptr_t{15});
  *--slot = 0;
  *--slot = 0;
  *--slot = reinterpret_cast<std::uint64_t>(&vh_fibre_start);  // where the first switch returns to
  *--slot = 0;                                                 // rbp: the end of the frame chain
  *--slot = 0;                                                 // rbx
  *--slot = reinterpret_cast<std::uint64_t>(arg);              // r12
  *--slot = reinterpret_cast<std::uint64_t>(entry);            // r13
  *--slot = 0;                                                 // r14
  *--slot = 0;                                                 // r15
  *--slot = 0x1F80u | (std::uint64_t{0x037F} << 32);           // default MXCSR and x87 control word
  sp_ = slot;
#else
  auto* uc = new ucontext_t{};
  ::getcontext(uc);
  uc->uc_stack.ss_sp = const_cast<void*>(stackLow_);
  uc->uc_stack.ss_size = size;
  uc->uc_link = nullptr;
  ::makecontext(uc, reinterpret_cast<void (*)()>(entry), 1, arg);
  sp_ = uc;
  (void)top;
#endif
  return true;
}

void Fibre::switchTo(Fibre& to, bool finished) {
#ifdef VH_ASAN
  __sanitizer_start_switch_fiber(finished ? nullptr : &fakeStack_, to.stackLow_, to.stackSize_);
#endif
  leftMidway_ = !finished;
  leaving = this;
#if defined(__x86_64__)
  vh_fibre_switch(&sp_, to.sp_);
#else
  if (sp_ == nullptr) sp_ = new ucontext_t{};  // the host thread's own context
  ::swapcontext(static_cast<ucontext_t*>(sp_), static_cast<ucontext_t*>(to.sp_));
#endif
  arrived();
}

void Fibre::started() { arrived(); }

void Fibre::arrived() {
#ifdef VH_ASAN
  const void* bottom = nullptr;
  std::size_t size = 0;
  __sanitizer_finish_switch_fiber(fakeStack_, &bottom, &size);
  // The host thread's stack is learnt the first time it is left.
  if (leaving != nullptr && leaving->mapping_ == nullptr) {
    leaving->stackLow_ = bottom;
    leaving->stackSize_ = size;
  }
#endif
  leaving = nullptr;
}

}  // namespace vx
