// Words of the application found by "BLOCK.FIELD" on whichever sheet holds the block, for code
// outside the pieces that fills or reads them (the I/O gathers, the network supervision): a
// variable's value element, or a device block's hidden word. Linear searches: for binding at task
// creation, never in a pass.
#pragma once

// The value element of the variable of that name and type (for a tunable, the value its range
// record points at), or null.
void* NamedWord(const char* blockField, char type);
// The hidden word of a device block, or the stored constant of a block, of that name ("BLOCK.WORD",
// or "SHEET.BLOCK.WORD" where blocks of one name stand on several sheets) and type, or null.
void* HiddenWordOf(const char* name, char type);

// Points `slot` at the word when the application has it; otherwise leaves it as it is.
template <typename T>
void BindNamedWord(T*& slot, const char* blockField, char type) {
  if (void* word = NamedWord(blockField, type)) slot = static_cast<T*>(word);
}
template <typename T>
void BindHiddenWord(T*& slot, const char* blockField, char type) {
  if (void* word = HiddenWordOf(blockField, type)) slot = static_cast<T*>(word);
}
