// Plane forms of the variations that draw random numbers, against values (and
// generator states) from tests/tools/later_variations.py.
#include <gtest/gtest.h>

#include <typeinfo>

#include "generator/transforms/later_variations.h"
#include "generator/transforms/random_plane_variations.h"
#include "later_variation_cases_for_tests.h"

using namespace later_variation_tests;

// python3 tests/tools/later_variations.py random
TEST(random_plane_variations, PlaneFormsFollowTheFormulasAndTheDraws) {
  // Each row holds a variation id, its numbers, a plane selector, a starting generator state, a
  // further integer, an input point, the expected return, the expected point and the expected
  // generator state afterwards. Selector 1 leaves the third coordinate as given, 2 the second and
  // 3 the first, while 0 may change all three. For arch, blur, gaussian, pie and square, both
  // input points give the same changed pair, so those outputs come from the draws alone. Refused
  // rows, such as julian with a first number of 0, 0.5 or NaN, keep both point and state
  // unchanged.
  run_cases({
    {id_arch, {}, 1, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.4698870664079235, 0.25012712897525813, 0.45}, 0x27DC4E92298CAEADULL},
    {id_arch, {}, 1, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {0.4698870664079235, 0.25012712897525813, -0.8}, 0x27DC4E92298CAEADULL},
    {id_arch, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.4698870664079235, -1.3, 0.25012712897525813}, 0x27DC4E92298CAEADULL},
    {id_arch, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {0.4698870664079235, 0.35, 0.25012712897525813}, 0x27DC4E92298CAEADULL},
    {id_arch, {}, 3, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.7, 0.4698870664079235, 0.25012712897525813}, 0x27DC4E92298CAEADULL},
    {id_arch, {}, 3, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.4698870664079235, 0.25012712897525813}, 0x27DC4E92298CAEADULL},
    {id_arch, {}, 1, 0x0139408DCBBF7A44ULL, 3, {0.7, -1.3, 0.45}, true, {0.5548950281501155, 0.37011774455624424, 0.45}, 0x2FEF107A27529AD0ULL},
    {id_blade, {}, 1, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.8410965666202747, 0.5220695026714219, 0.45}, 0x27DC4E92298CAEADULL},
    {id_blade, {}, 1, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-2.8168603970570087, -1.3210970832954827, -0.8}, 0x27DC4E92298CAEADULL},
    {id_blade, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.7845793357751086, -1.3, 0.6036847404686401}, 0x27DC4E92298CAEADULL},
    {id_blade, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-2.8397215583102424, 0.35, -1.2712125987686134}, 0x27DC4E92298CAEADULL},
    {id_blade, {}, 3, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -1.5466273096786038, -0.9939537036282545}, 0x27DC4E92298CAEADULL},
    {id_blade, {}, 3, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.39421077102443164, 0.2993290296785847}, 0x27DC4E92298CAEADULL},
    {id_blade, {}, 1, 0x0139408DCBBF7A44ULL, 3, {0.7, -1.3, 0.45}, true, {1.38776853373619, 0.8023598949346391, 0.45}, 0x2FEF107A27529AD0ULL},
    {id_blur, {}, 1, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.2797163869198415, 0.4155397875434182, 0.45}, 0x803BE1F78241BCB0ULL},
    {id_blur, {}, 1, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {0.2797163869198415, 0.4155397875434182, -0.8}, 0x803BE1F78241BCB0ULL},
    {id_blur, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.2797163869198415, -1.3, 0.4155397875434182}, 0x803BE1F78241BCB0ULL},
    {id_blur, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {0.2797163869198415, 0.35, 0.4155397875434182}, 0x803BE1F78241BCB0ULL},
    {id_blur, {}, 3, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.7, 0.2797163869198415, 0.4155397875434182}, 0x803BE1F78241BCB0ULL},
    {id_blur, {}, 3, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.2797163869198415, 0.4155397875434182}, 0x803BE1F78241BCB0ULL},
    {id_blur, {}, 1, 0x0139408DCBBF7A44ULL, 3, {0.7, -1.3, 0.45}, true, {-0.9075021785469632, 0.32814518652537433, 0.45}, 0xF70ABB341875063DULL},
    {id_gaussian, {}, 1, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.1469282596139721, 0.21827301023164794, 0.45}, 0xDAF9C73E63819D15ULL},
    {id_gaussian, {}, 1, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {0.1469282596139721, 0.21827301023164794, -0.8}, 0xDAF9C73E63819D15ULL},
    {id_gaussian, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.1469282596139721, -1.3, 0.21827301023164794}, 0xDAF9C73E63819D15ULL},
    {id_gaussian, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {0.1469282596139721, 0.35, 0.21827301023164794}, 0xDAF9C73E63819D15ULL},
    {id_gaussian, {}, 3, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.7, 0.1469282596139721, 0.21827301023164794}, 0xDAF9C73E63819D15ULL},
    {id_gaussian, {}, 3, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.1469282596139721, 0.21827301023164794}, 0xDAF9C73E63819D15ULL},
    {id_gaussian, {}, 1, 0x0139408DCBBF7A44ULL, 3, {0.7, -1.3, 0.45}, true, {0.40209982768870156, -0.016125308925479094, 0.45}, 0xB494D6880418A99EULL},
    {id_noise, {}, 1, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.19580147084388902, -0.5402017238064437, 0.45}, 0x803BE1F78241BCB0ULL},
    {id_noise, {}, 1, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-0.6153760512236514, 0.14543892564019636, -0.8}, 0x803BE1F78241BCB0ULL},
    {id_noise, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.19580147084388902, -1.3, 0.1869929043945382}, 0x803BE1F78241BCB0ULL},
    {id_noise, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-0.6153760512236514, 0.35, -0.3324318300347346}, 0x803BE1F78241BCB0ULL},
    {id_noise, {}, 3, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.363631302995794, 0.1869929043945382}, 0x803BE1F78241BCB0ULL},
    {id_noise, {}, 3, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.09790073542194451, -0.3324318300347346}, 0x803BE1F78241BCB0ULL},
    {id_noise, {}, 1, 0x0139408DCBBF7A44ULL, 3, {0.7, -1.3, 0.45}, true, {0.03536917401650822, -0.009312979050372977, 0.45}, 0xF70ABB341875063DULL},
    {id_pie, {5.0, 0.3, 0.6}, 1, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {-0.2816311304299289, 0.7403010914854501, 0.45}, 0xCAC48EE4ED2E13C9ULL},
    {id_pie, {5.0, 0.3, 0.6}, 1, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-0.2816311304299289, 0.7403010914854501, -0.8}, 0xCAC48EE4ED2E13C9ULL},
    {id_pie, {5.0, 0.3, 0.6}, 2, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {-0.2816311304299289, -1.3, 0.7403010914854501}, 0xCAC48EE4ED2E13C9ULL},
    {id_pie, {5.0, 0.3, 0.6}, 2, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-0.2816311304299289, 0.35, 0.7403010914854501}, 0xCAC48EE4ED2E13C9ULL},
    {id_pie, {5.0, 0.3, 0.6}, 3, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.2816311304299289, 0.7403010914854501}, 0xCAC48EE4ED2E13C9ULL},
    {id_pie, {5.0, 0.3, 0.6}, 3, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, -0.2816311304299289, 0.7403010914854501}, 0xCAC48EE4ED2E13C9ULL},
    {id_pie, {5.0, 0.3, 0.6}, 1, 0x0139408DCBBF7A44ULL, 3, {0.7, -1.3, 0.45}, true, {-0.8475980487602742, -0.31495385353946165, 0.45}, 0xE77B20AEC4233F8EULL},
    {id_rays, {}, 1, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.18675861990195436, -0.235280950626762, 0.45}, 0x27DC4E92298CAEADULL},
    {id_rays, {}, 1, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-0.06312671698410373, 0.036781600257044106, -0.8}, 0x27DC4E92298CAEADULL},
    {id_rays, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.587913039483126, -1.3, 0.33434597813917016}, 0x27DC4E92298CAEADULL},
    {id_rays, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-0.05716540011802617, 0.35, -0.06968202227827099}, 0x27DC4E92298CAEADULL},
    {id_rays, {}, 3, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.7, 0.0752403848918743, 0.1223443645323706}, 0x27DC4E92298CAEADULL},
    {id_rays, {}, 3, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.6557823199269736, -0.5007910439274866}, 0x27DC4E92298CAEADULL},
    {id_rays, {}, 1, 0x0139408DCBBF7A44ULL, 3, {0.7, -1.3, 0.45}, true, {6386.3204468558715, 55.351463473276304, 0.45}, 0x2FEF107A27529AD0ULL},
    {id_square, {}, 1, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {-0.34429463321289444, 0.0009137372273988476, 0.45}, 0x803BE1F78241BCB0ULL},
    {id_square, {}, 1, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-0.34429463321289444, 0.0009137372273988476, -0.8}, 0x803BE1F78241BCB0ULL},
    {id_square, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {-0.34429463321289444, -1.3, 0.0009137372273988476}, 0x803BE1F78241BCB0ULL},
    {id_square, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-0.34429463321289444, 0.35, 0.0009137372273988476}, 0x803BE1F78241BCB0ULL},
    {id_square, {}, 3, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.34429463321289444, 0.0009137372273988476}, 0x803BE1F78241BCB0ULL},
    {id_square, {}, 3, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, -0.34429463321289444, 0.0009137372273988476}, 0x803BE1F78241BCB0ULL},
    {id_square, {}, 1, 0x0139408DCBBF7A44ULL, 3, {0.7, -1.3, 0.45}, true, {-0.05522101671605195, 0.4650074960886351, 0.45}, 0xF70ABB341875063DULL},
    {id_twintrian, {}, 1, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {-0.2176338806840551, -0.7187637549333709, 0.45}, 0x27DC4E92298CAEADULL},
    {id_twintrian, {}, 1, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-0.0071906899182935255, 2.3423589497651163, -0.8}, 0x27DC4E92298CAEADULL},
    {id_twintrian, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {-0.5500442593184516, -1.3, -0.8341962205985236}, 0x27DC4E92298CAEADULL},
    {id_twintrian, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-0.0844246957303244, 0.35, 2.379393471040628}, 0x27DC4E92298CAEADULL},
    {id_twintrian, {}, 3, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.7, 0.4782138624414747, 1.3463577465298742}, 0x27DC4E92298CAEADULL},
    {id_twintrian, {}, 3, 0xDEADBEEFCAFEF00DULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, -0.2607674889283811, -0.40980907598364064}, 0x27DC4E92298CAEADULL},
    {id_twintrian, {}, 1, 0x0139408DCBBF7A44ULL, 3, {0.7, -1.3, 0.45}, true, {0.17758913964094733, 0.19918205471902944, 0.45}, 0x2FEF107A27529AD0ULL},
    {id_julian, {3.0, 0.8}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {1.7387872402990248, -1.689759669633601, 0.45}, 0x79690975FBDE15B0ULL},
    {id_julian, {3.0, 0.8}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-1.5254371661152917, 1.3882134996091122, -0.8}, 0x79690975FBDE15B0ULL},
    {id_julian, {3.0, 0.8}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {1.634972238999847, -1.3, 0.6302459991833689}, 0x79690975FBDE15B0ULL},
    {id_julian, {3.0, 0.8}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-1.4509058251146576, 0.35, -1.8064145842968795}, 0x79690975FBDE15B0ULL},
    {id_julian, {3.0, 0.8}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.6544435271837352, 1.326748380116876}, 0x79690975FBDE15B0ULL},
    {id_julian, {3.0, 0.8}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 1.2434803229462545, -1.1632324352213765}, 0x79690975FBDE15B0ULL},
    {id_julian, {-4.6, 1.5}, 1, 0xDEADBEEFCAFEF00DULL, 3, {-2.2, 0.35, -0.8}, true, {-1.7005667508494833, 0.8242086402255938, -0.8}, 0xCAC48EE4ED2E13C9ULL},
    {id_julian, {1.0, 1.0}, 1, 0x0139408DCBBF7A44ULL, 1, {0.3, -0.2, 5.0}, true, {0.6, -0.4, 5.0}, 0x79690975FBDE15B0ULL},
    {id_julian, {0.0, 1.0}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, false, {0.7, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_julian, {0.5, 1.0}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, false, {0.7, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_julian, {nan_v, 1.0}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, false, {0.7, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_julian, {3.0, 1.0}, 1, 0x435C1F4DD354EE61ULL, 1, {0.7, -1.3, 0.45}, true, {1.7661258889899563, -1.7000173068750242, 0.45}, 0x5DEECE66FFFFFFFDULL},
    {id_julian, {5.0, 1.0}, 2, 0xBACBD2F1BA3EB757ULL, 1, {0.7, -1.3, 0.45}, true, {-0.13934462418349058, -1.3, 0.9239689746564521}, 0x5DEECE66FFFFFFF9ULL},
    {id_julian, {-5.0, 1.0}, 3, 0xCCB862EB35357096ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.4346531479574772, 0.22399307666263213}, 0x5DEECE66FFFFFFF7ULL},
    {id_julian, {1e+300, 2.0}, 1, 0xBE83F14B50FBC54BULL, 1, {0.7, -1.3, 0.45}, true, {1.7000000003629014, -1.3000000005014498, 0.45}, 0x5DEECE6680000001ULL},
    {id_julian, {-1e+300, 2.0}, 1, 0xBE83F14B50FBC54BULL, 1, {0.7, -1.3, 0.45}, true, {1.6999999996370985, -1.2999999965727138, 0.45}, 0x5DEECE6680000001ULL},
    {id_julian, {-inf_v, 2.0}, 2, 0x00EE026448A14306ULL, 1, {0.7, -1.3, 0.45}, true, {1.7000000001711058, -1.3, 0.4499999997339503}, 0x5DEECE6680000000ULL},
    {id_julian, {-2147483648.9, 2.0}, 3, 0xC06006240A7AE6B2ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.30000000029704477, 0.4500000016180979}, 0x5DEECE667FFFFFFFULL},
    {id_juliascope, {3.0, 0.8}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {1.7387872402990248, -1.689759669633601, 0.45}, 0x79690975FBDE15B0ULL},
    {id_juliascope, {3.0, 0.8}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-1.5254371661152917, 1.3882134996091122, -0.8}, 0x79690975FBDE15B0ULL},
    {id_juliascope, {3.0, 0.8}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {1.634972238999847, -1.3, 0.6302459991833689}, 0x79690975FBDE15B0ULL},
    {id_juliascope, {3.0, 0.8}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-1.4509058251146576, 0.35, -1.8064145842968795}, 0x79690975FBDE15B0ULL},
    {id_juliascope, {3.0, 0.8}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.6544435271837352, 1.326748380116876}, 0x79690975FBDE15B0ULL},
    {id_juliascope, {3.0, 0.8}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 1.2434803229462545, -1.1632324352213765}, 0x79690975FBDE15B0ULL},
    {id_juliascope, {-4.6, 1.5}, 1, 0xDEADBEEFCAFEF00DULL, 3, {-2.2, 0.35, -0.8}, true, {-1.7151397032734934, 1.0877319807435875, -0.8}, 0xCAC48EE4ED2E13C9ULL},
    {id_juliascope, {1.0, 1.0}, 1, 0x0139408DCBBF7A44ULL, 1, {0.3, -0.2, 5.0}, true, {0.6, -0.4, 5.0}, 0x79690975FBDE15B0ULL},
    {id_juliascope, {0.0, 1.0}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, false, {0.7, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_juliascope, {0.5, 1.0}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, false, {0.7, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_juliascope, {nan_v, 1.0}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, false, {0.7, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_juliascope, {3.0, 1.0}, 1, 0x435C1F4DD354EE61ULL, 1, {0.7, -1.3, 0.45}, true, {1.7661258889899563, -1.7000173068750242, 0.45}, 0x5DEECE66FFFFFFFDULL},
    {id_juliascope, {5.0, 1.0}, 2, 0xBACBD2F1BA3EB757ULL, 1, {0.7, -1.3, 0.45}, true, {-0.13934462418349058, -1.3, 0.9239689746564521}, 0x5DEECE66FFFFFFF9ULL},
    {id_juliascope, {-5.0, 1.0}, 3, 0xCCB862EB35357096ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.4346531479574772, 0.22399307666263213}, 0x5DEECE66FFFFFFF7ULL},
    {id_juliascope, {1e+300, 2.0}, 1, 0xBE83F14B50FBC54BULL, 1, {0.7, -1.3, 0.45}, true, {1.7000000003629014, -1.3000000005014498, 0.45}, 0x5DEECE6680000001ULL},
    {id_juliascope, {-1e+300, 2.0}, 1, 0xBE83F14B50FBC54BULL, 1, {0.7, -1.3, 0.45}, true, {1.6999999996370985, -1.299999997575613, 0.45}, 0x5DEECE6680000001ULL},
    {id_juliascope, {-inf_v, 2.0}, 2, 0x00EE026448A14306ULL, 1, {0.7, -1.3, 0.45}, true, {1.7000000001711058, -1.3, 0.4499999997339503}, 0x5DEECE6680000000ULL},
    {id_juliascope, {-2147483648.9, 2.0}, 3, 0xC06006240A7AE6B2ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.30000000029704477, 0.4500000042335755}, 0x5DEECE667FFFFFFFULL},
    {id_julian, {2.0, 1.0}, 1, 0xFF19FDD3A53A674EULL, 1, {4.0, 0.0, 0.0}, true, {6.0, 0.0, 0.0}, 0x5DEECE6600000000ULL},
    {id_julian, {2.0, 1.0}, 1, 0x3F97F993E7E1C2FAULL, 1, {4.0, 0.0, 0.0}, true, {2.0, 2.4492935982947064e-16, 0.0}, 0x5DEECE66FFFFFFFFULL},
    {id_julian, {2.0, 1.0}, 0, 0x0139408DCBBF7A44ULL, 1, {4.0, 0.0, 0.0}, true, {2.0, 0.0, 0.0}, 0x79690975FBDE15B0ULL},
    {id_blur, {}, 0, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.24180831300554922, 0.40798324265522057, 0.43786290945695105}, 0x2FEF107A27529AD0ULL},
    {id_gaussian, {}, 0, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.30828924237547123, -0.05030069390479402, -0.05030069390479402}, 0x71DD0913271687B2ULL},
    {id_preblur, {}, 0, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.6723041853279784, -1.2745548132893723, 0.32880075091910765}, 0xE77B20AEC4233F8EULL},
    {id_arch, {}, 0, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, false, {0.7, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_radial_blur, {0.5}, 0, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, false, {0.7, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_square, {}, 0, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, false, {0.7, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_pie, {0.0, 0.3, 0.6}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {nan_v, -1.3, nan_v}, 0x2FEF107A27529AD0ULL},
    {id_pie, {1e+300, 0.3, 0.6}, 1, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.22836632121425046, 0.7584264123940162, 0.45}, 0xCAC48EE4ED2E13C9ULL},
    {id_pie, {-7.0, 1.0, 2.0}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, -0.14992467291451403, 0.1121695268064584}, 0x2FEF107A27529AD0ULL},
    {id_pie, {nan_v, 1.0, 2.0}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {nan_v, nan_v, 0.45}, 0x2FEF107A27529AD0ULL},
    {id_twintrian, {}, 1, 0x0139408DCBBF7A44ULL, 1, {0.0, 0.0, 0.0}, true, {-0.0, -0.0, 0.0}, 0x79690975FBDE15B0ULL},
    {id_twintrian, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {3.0, 0.0, -2.0}, true, {0.896835627928745, 0.0, -4.120692513783706}, 0x27DC4E92298CAEADULL},
    {id_blade, {}, 1, 0x0139408DCBBF7A44ULL, 1, {0.0, 5.0, 1.0}, true, {-0.0, -0.0, 1.0}, 0x79690975FBDE15B0ULL},
    {id_arch, {}, 1, 0xF9F3C78E1C306081ULL, 1, {0.7, -1.3, 0.45}, true, {1.0, 1.633123935319537e+16, 0.45}, 0x8000000000000000ULL},
    {id_preblur, {}, 1, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.4316256364820169, -0.9556867760068692, 0.45}, 0x8D6BAE5E3A5D7B6FULL},
    {id_preblur, {}, 2, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.4316256364820169, -1.3, 0.7943132239931308}, 0x8D6BAE5E3A5D7B6FULL},
    {id_preblur, {}, 3, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -1.5683743635179832, 0.7943132239931308}, 0x8D6BAE5E3A5D7B6FULL},
    {id_preblur, {}, 1, 0x0139408DCBBF7A44ULL, 6, {-2.2, 0.35, -0.8}, true, {-0.6636747323449801, -1.7694670727890405, -0.8}, 0x955753B579933F4DULL},
    {id_radial_blur, {0.3}, 1, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {-0.5419447276607852, 0.3932818105528131, 0.45}, 0xDAF9C73E63819D15ULL},
    {id_radial_blur, {0.3}, 2, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {-0.1973786554125786, -1.3, -0.32167158870962326}, 0xDAF9C73E63819D15ULL},
    {id_radial_blur, {0.3}, 3, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.7, 0.6197109437444914, 0.07211820814546988}, 0xDAF9C73E63819D15ULL},
    {id_radial_blur, {0.3}, 1, 0x0139408DCBBF7A44ULL, 6, {-2.2, 0.35, -0.8}, true, {0.0382283177790676, -0.015605818915468219, -0.8}, 0xC9DDC8F042775A71ULL},
    {id_radial_blur, {0.0}, 1, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {-0.3055853950256965, 0.5675157336191505, 0.45}, 0xDAF9C73E63819D15ULL},
    {id_radial_blur, {0.0}, 2, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {-0.30558539502569637, -1.3, -0.19644775394509056}, 0xDAF9C73E63819D15ULL},
    {id_radial_blur, {0.0}, 3, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.7, 0.5675157336191503, -0.19644775394509056}, 0xDAF9C73E63819D15ULL},
    {id_radial_blur, {0.0}, 1, 0x0139408DCBBF7A44ULL, 6, {-2.2, 0.35, -0.8}, true, {-0.05236990940816361, 0.008331576496753264, -0.8}, 0xC9DDC8F042775A71ULL},
    {id_radial_blur, {-2.5}, 1, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {-0.2119567935520869, -0.5525133087778714, 0.45}, 0xDAF9C73E63819D15ULL},
    {id_radial_blur, {-2.5}, 2, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.3197085773579545, -1.3, -0.09502674668229757}, 0xDAF9C73E63819D15ULL},
    {id_radial_blur, {-2.5}, 3, 0xDEADBEEFCAFEF00DULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.20313320789413003, 0.5125908200720353}, 0xDAF9C73E63819D15ULL},
    {id_radial_blur, {-2.5}, 1, 0x0139408DCBBF7A44ULL, 6, {-2.2, 0.35, -0.8}, true, {0.021199271687716542, -0.0701983447566444, -0.8}, 0xC9DDC8F042775A71ULL},
  });
}

// Covers the same thirteen variations as the formula rows, each with numbers that add_transform
// accepts, so every plane class goes through expect_plane_forms_keep_the_rest.
TEST(random_plane_variations, EveryPlaneClassKeepsTheRestOfThePoint) {
  expect_plane_forms_keep_the_rest({
      {id_arch, {}}, {id_blade, {}}, {id_blur, {}}, {id_gaussian, {}}, {id_julian, {3, 0.8}},
      {id_juliascope, {-2, 1.5}}, {id_noise, {}}, {id_pie, {5, 0.3, 0.6}}, {id_preblur, {}},
      {id_radial_blur, {0.3}}, {id_rays, {}}, {id_square, {}}, {id_twintrian, {}},
  });
}

// rng_state is one global that construction draws from. The test therefore saves it, resets it to
// rng_start_value for a known sequence, and restores it at the end so tests run after this one see
// the state they would otherwise have had.
TEST(random_plane_variations, RingsTakeTheDrawsOfTheirConstruction) {
  const uint64_t saved = rng_state;
  rng_state = rng_start_value;
  xform map;
  // Call order matters: each add_transform takes its draws from where the previous one stopped, so
  // the first preblur ring gets the first values, the second preblur the next ones, and the radial
  // blur ring the rest.
  ASSERT_TRUE(add_transform(map, id_preblur, {}, plane_xy));
  // Same id as the call above but a different plane, so a different class is created here, as the
  // cast below requires.
  ASSERT_TRUE(add_transform(map, id_preblur, {}, plane_yz));
  ASSERT_TRUE(add_transform(map, id_radial_blur, {0.25}, plane_xz));
  // All three calls append an object, whereas radial_blur with plane_none appends nothing.
  ASSERT_EQ(map.transforms.size(), 3u);
  // s replays the sequence locally from the same start, so each ring entry can be compared with
  // the value the generator gave.
  uint64_t s = rng_start_value;
  // The lambda steps before converting, so the first ring entry comes from the state after one
  // xorshift_step, not from rng_start_value itself.
  auto next_unit = [&s] { s = xorshift_step(s); return rng_unit(s); };
  // A dynamic_cast to a reference throws std::bad_cast on the wrong class, so a wrong plane choice
  // fails the test here instead of reading the wrong fields.
  const auto& first = dynamic_cast<const tf_preblur_xy&>(*map.transforms[0]);
  const auto& second = dynamic_cast<const tf_preblur_yz&>(*map.transforms[1]);
  const auto& radial = dynamic_cast<const tf_radial_blur_xz&>(*map.transforms[2]);
  // Both preblur classes share the preblur_plane_formula base, so one loop reads ring and
  // ring_index from each. Visiting them in creation order matches the order in which their draws
  // were taken.
  for (const preblur_plane_formula* p : {static_cast<const preblur_plane_formula*>(&first),
                                         static_cast<const preblur_plane_formula*>(&second)}) {
    // A freshly built ring starts at index 0.
    EXPECT_EQ(p->ring_index, 0);
    for (double v : p->ring) EXPECT_EQ(v, next_unit());
  }
  // The number passed to radial_blur is stored unchanged as angle.
  EXPECT_EQ(radial.angle, 0.25);
  EXPECT_EQ(radial.ring_index, 0u);
  for (double v : radial.ring) EXPECT_EQ(v, next_unit());
  // After all rings are compared, the global state must equal the replayed one. This shows
  // construction takes exactly as many draws as the three rings hold, and no more.
  EXPECT_EQ(rng_state, s);
  rng_state = saved;
}

// A julian or juliascope whose first number truncates to 0 or is NaN is accepted, since
// add_transform returns true, but appends nothing, so it drops out of the map. Juliascope with
// plane_none also appends nothing, even for power 3, while plane_yz appends one.
TEST(random_plane_variations, JulianFieldsAndPowerZero) {
  // A named local lets NaN sit in the braced number lists below.
  const double nan = nan_v;
  struct { uint32_t id; std::vector<double> numbers; uint32_t plane; bool appended; } skips[] = {
      {id_julian, {0, 1}, plane_xy, false}, {id_julian, {0.5, 1}, plane_xz, false},
      {id_julian, {-0.9, 1}, plane_none, false}, {id_julian, {nan, 1}, plane_yz, false},
      {id_julian, {nan, 1}, plane_none, false}, {id_juliascope, {0, 1}, plane_xy, false},
      {id_juliascope, {nan, 1}, plane_xz, false}, {id_juliascope, {3, 1}, plane_none, false},
      {id_juliascope, {3, 1}, plane_yz, true},
  };
  // A fresh map per row means the size check sees only what that one call appended.
  for (auto& c : skips) {
    xform map;
    ASSERT_TRUE(add_transform(map, c.id, c.numbers, c.plane));
    // The message prints the id and first number so a failing row can be found.
    EXPECT_EQ(map.transforms.size(), c.appended ? 1u : 0u) << c.id << " " << c.numbers[0];
  }
  // One map collects the next three calls, so transforms[0] to transforms[2] follow their order.
  xform map;
  // -2.9 becomes a power of -2, so the value is cut toward zero, not rounded down to -3; -0.9
  // above becomes 0 and is skipped.
  ASSERT_TRUE(add_transform(map, id_julian, {-2.9, 1.5}, plane_xy));
  ASSERT_TRUE(add_transform(map, id_juliascope, {-1e300, 3}, plane_xz));
  ASSERT_TRUE(add_transform(map, id_julian, {1e300, 1}, plane_yz));
  const auto& j = dynamic_cast<const tf_julian_xy&>(*map.transforms[0]);
  EXPECT_EQ(j.power, -2);
  EXPECT_EQ(j.abs_power, 2u);
  EXPECT_EQ(j.dist, 1.5);
  // The expected exponent is dist / power * 0.5 with the truncated power: 1.5 / -2 * 0.5 = -0.375.
  EXPECT_EQ(j.exponent, 1.5 / -2.0 * 0.5);
  const auto& smallest = dynamic_cast<const tf_juliascope_xz&>(*map.transforms[1]);
  // -1e300 clamps to INT32_MIN. abs_power must then hold 2147483648, one more than INT32_MAX, so
  // it cannot be the negated int32 power.
  EXPECT_EQ(smallest.power, INT32_MIN);
  EXPECT_EQ(smallest.abs_power, 2147483648u);
  // 1e300 clamps to INT32_MAX at the other end of the range.
  EXPECT_EQ(dynamic_cast<const tf_julian_yz&>(*map.transforms[2]).power, INT32_MAX);
}

// Each entry names an id, numbers, a plane word and the class expected, with nullptr where nothing
// should be appended. Arch and radial_blur have no form without a plane, while blur, gaussian,
// preblur and julian do and give their unsuffixed classes.
TEST(random_plane_variations, PlaneWordsChooseTheClass) {
  expect_created_classes({
      {id_arch, {}, plane_none, nullptr}, {id_arch, {}, plane_xy, &typeid(tf_arch_xy)},
      {id_blur, {}, plane_none, &typeid(tf_blur)}, {id_blur, {}, plane_xz, &typeid(tf_blur_xz)},
      {id_gaussian, {}, plane_none, &typeid(tf_gaussian)}, {id_gaussian, {}, plane_yz, &typeid(tf_gaussian_yz)},
      {id_preblur, {}, plane_none, &typeid(tf_preblur)}, {id_preblur, {}, plane_xz, &typeid(tf_preblur_xz)},
      {id_julian, {2, 1}, plane_none, &typeid(tf_julian)}, {id_julian, {2, 1}, plane_yz, &typeid(tf_julian_yz)},
      {id_pie, {3, 0, 1}, plane_xz, &typeid(tf_pie_xz)}, {id_radial_blur, {1}, plane_none, nullptr},
      {id_rays, {}, plane_yz, &typeid(tf_rays_yz)}, {id_square, {}, plane_xy, &typeid(tf_square_xy)},
      {id_twintrian, {}, plane_xz, &typeid(tf_twintrian_xz)}, {id_noise, {}, plane_yz, &typeid(tf_noise_yz)},
      {id_blade, {}, plane_xy, &typeid(tf_blade_xy)},
  });
  // Wrong argument counts make add_transform return false: pie with two numbers, radial_blur with
  // none and juliascope with one are refused. The counts used above (three, one and two) are
  // accepted.
  xform map;
  EXPECT_FALSE(add_transform(map, id_pie, {1, 2}, plane_xy));
  EXPECT_FALSE(add_transform(map, id_radial_blur, {}, plane_xy));
  EXPECT_FALSE(add_transform(map, id_juliascope, {1}, plane_xy));
}
