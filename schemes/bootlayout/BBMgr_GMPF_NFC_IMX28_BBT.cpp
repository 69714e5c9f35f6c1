/*
 * Gives storage to the flag and counter all objects share; MapsBuilt zeroes both.
 */
#include "schemes/bootlayout/BBMgr_GMPF_NFC_IMX28_BBT.h"

BB_SCHEME_CLASS("Generic MPF NFC IMX28 BBT", BBMgr_GMPF_NFC_IMX28_BBT, 281)

int32_t imxboot::Imx28State::programming = 0;
int32_t imxboot::Imx28State::once = 0;

BBMgr_GMPF_NFC_IMX28_BBT::~BBMgr_GMPF_NFC_IMX28_BBT() { ReleaseAndPost("IMX28 dtor %x"); }
