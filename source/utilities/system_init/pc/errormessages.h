// The start-up error texts, in the seven languages of the game, for message boxes shown before
// the text tables can be loaded.
#pragma once

enum ErrorMessageId {
    kErrCorruptFiles = 151450,
    kErrNotSetGraphUnknown = 151460,
    kErrNotSetGraphDepthBuff = 151470,
    kErrNotEnoughFreeSpace = 151480,
    kErrCouldNotLink = 151490,
    kErr300MBRequired = 151500,
    kErrMissingRegistry = 151510,
    kErrKRVTZ2Error = 151520,
    kErrProbInitGraph = 151620,
    kErrKRVTZ2 = 151630,
    kErrDX81Required = 151640,
    kErrUnabletoCon = 151650,
};

// The text of an id in a language (0 English ... 6 Korean; any other language gets English);
// null for an unknown id.
const char16_t* ErrorMessage_Get(int id, int language);
// The same in the current language of the text system.
const char16_t* ErrorMessage_Get(int id);
