// The code of the TCP_LINK and TCP_P block types (blocks/masterlinkfields.h): the port block binds
// its device's status words; the link block creates its link task at start on its request table
// and images, and each pass supervises the link and decodes the registers it read.
#pragma once

// Registers both types' code (blocks/deviceblocks.h); false when other code holds either.
bool RegisterMasterLinkBlocks();
