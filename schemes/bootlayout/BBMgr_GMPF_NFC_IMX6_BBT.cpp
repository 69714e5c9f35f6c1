/*
 * Defines this scheme's own class-wide flag and counter, which MapsBuilt zeroes.
 */
#include "schemes/bootlayout/BBMgr_GMPF_NFC_IMX6_BBT.h"

BB_SCHEME_CLASS("Generic MPF NFC IMX6 BBT", BBMgr_GMPF_NFC_IMX6_BBT, 326)

int32_t imxboot::Imx6State::programming_imx6 = 0;
int32_t imxboot::Imx6State::once_imx6 = 0;

BBMgr_GMPF_NFC_IMX6_BBT::BBMgr_GMPF_NFC_IMX6_BBT(BB_SCHEME_CTOR_PARAMS) : ImxBootLayout(BB_SCHEME_CTOR_ARGS) {
  m_flashapi_p->EvtLogPost("GMPF_NFC_IMX6_BBT: ctor\n");
}

// The base destructor releases again but finds the pointers already nulled.
BBMgr_GMPF_NFC_IMX6_BBT::~BBMgr_GMPF_NFC_IMX6_BBT() { ReleaseAndPost("IMX6 dtor %x"); }
