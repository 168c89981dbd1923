// Plane forms of blob, bubble, cross, curl, cylinder, eyefish, fan, fan2, ngon
// and pdj against values from tests/tools/later_variations.py.
#include <gtest/gtest.h>

#include <typeinfo>

#include "generator/transforms/later_plane_variations.h"
#include "generator/transforms/later_variations.h"
#include "later_variation_cases_for_tests.h"

using namespace later_variation_tests;

// python3 tests/tools/later_variations.py plane
TEST(later_plane_variations, PlaneFormsFollowTheFormulas) {
  // In each row the third number selects the plane form. Rows with 1 keep the third coordinate,
  // rows with 2 keep the second and rows with 3 keep the first. Blob with 0 is marked false and
  // leaves the point as it was, while cross with 0 changes all three. Edge rows follow the
  // formulas literally: bubble at (2, 0) halves the point to (1, 0); cross where x equals y gives
  // 316.2277... rather than infinity; curl with both numbers 0 is the identity, and with (1, 0) at
  // (-1, 0) gives NaN; eyefish at (3, 4), radius 5, divides both coordinates by 3.
  run_cases({
    {id_blob, {0.2, 1.1, 5.0}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.6510758512709218, -1.2091408666459977, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_blob, {0.2, 1.1, 5.0}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.7323804273936302, 0.11651506799444104, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_blob, {0.2, 1.1, 5.0}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.1526981896657553, -1.3, 0.09816312192798557}, 0x0139408DCBBF7A44ULL},
    {id_blob, {0.2, 1.1, 5.0}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-1.600474190822259, 0.35, -0.5819906148444579}, 0x0139408DCBBF7A44ULL},
    {id_blob, {0.2, 1.1, 5.0}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.9007390466562604, 0.31179428538101317}, 0x0139408DCBBF7A44ULL},
    {id_blob, {0.2, 1.1, 5.0}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.3663742252565305, -0.8374268005863558}, 0x0139408DCBBF7A44ULL},
    {id_blob, {0.2, 1.1, 5.0}, 0, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, false, {0.7, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_bubble, {}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.45307443365695793, -0.8414239482200648, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_bubble, {}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.9818688981868899, 0.15620641562064155, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_bubble, {}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.5966968566862013, -1.3, 0.38359083644112946}, 0x0139408DCBBF7A44ULL},
    {id_bubble, {}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.9282700421940928, 0.35, -0.33755274261603374}, 0x0139408DCBBF7A44ULL},
    {id_bubble, {}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.8824777259227832, 0.3054730589732711}, 0x0139408DCBBF7A44ULL},
    {id_bubble, {}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.29396325459317585, -0.6719160104986877}, 0x0139408DCBBF7A44ULL},
    {id_bubble, {}, 1, 0x0139408DCBBF7A44ULL, 1, {2.0, 0.0, 7.0}, true, {1.0, 0.0, 7.0}, 0x0139408DCBBF7A44ULL},
    {id_cross, {}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.5833313078809195, -1.0833295717788505, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_cross, {}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.46634859686802604, 0.07419182222900413, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_cross, {}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {2.4346353384223516, -1.3, 1.5651227175572262}, 0x0139408DCBBF7A44ULL},
    {id_cross, {}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.5238093753374996, 0.35, -0.1904761364863635}, 0x0139408DCBBF7A44ULL},
    {id_cross, {}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.873947604950797, 0.30252032479066054}, 0x0139408DCBBF7A44ULL},
    {id_cross, {}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.676315875571197, -1.5458648584484505}, 0x0139408DCBBF7A44ULL},
    {id_cross, {}, 1, 0x0139408DCBBF7A44ULL, 1, {1.0, 1.0, 5.0}, true, {316.2277660168379, 316.2277660168379, 5.0}, 0x0139408DCBBF7A44ULL},
    {id_cross, {}, 0, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.49910746570624415, -0.926913864883025, 0.32085479938258554}, 0x0139408DCBBF7A44ULL},
    {id_curl, {0.4, -0.3}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.41415824993420747, -0.7992488503038349, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_curl, {0.4, -0.3}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {1.5000662505772993, 0.42697539690988917, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_curl, {0.4, -0.3}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.5835122400432841, -1.3, 0.38136260536995975}, 0x0139408DCBBF7A44ULL},
    {id_curl, {0.4, -0.3}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {1.1302308567305233, 0.35, -0.6624540867203509}, 0x0139408DCBBF7A44ULL},
    {id_curl, {0.4, -0.3}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, 0.6890673152006106, 2.4920075741770633}, 0x0139408DCBBF7A44ULL},
    {id_curl, {0.4, -0.3}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.3380441103650263, -0.5779712759888176}, 0x0139408DCBBF7A44ULL},
    {id_curl, {0.0, 0.0}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_curl, {1.0, 0.0}, 1, 0x0139408DCBBF7A44ULL, 1, {1.0, 1.0, 0.0}, true, {0.6000000000000001, 0.2, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_curl, {1.0, 0.0}, 1, 0x0139408DCBBF7A44ULL, 1, {-1.0, 0.0, 0.0}, true, {nan_v, nan_v, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_cylinder, {}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.644217687237691, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_cylinder, {}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.8084964038195901, 0.35, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_cylinder, {}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.644217687237691, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_cylinder, {}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.8084964038195901, 0.35, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_cylinder, {}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.963558185417193, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_cylinder, {}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.34289780745545134, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_cylinder, {}, 3, 0x0139408DCBBF7A44ULL, 1, {1.0, 2.0, 3.0}, true, {1.0, 0.9092974268256817, 3.0}, 0x0139408DCBBF7A44ULL},
    {id_cylinder, {}, 2, 0x0139408DCBBF7A44ULL, 1, {1.0, 2.0, 3.0}, true, {0.8414709848078965, 2.0, 3.0}, 0x0139408DCBBF7A44ULL},
    {id_eyefish, {}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.5653179901971832, -1.0498762675090545, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_eyefish, {}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-1.3632137641327455, 0.2168749170211186, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_eyefish, {}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.764122964564141, -1.3, 0.4912219057912335}, 0x0139408DCBBF7A44ULL},
    {id_eyefish, {}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-1.3169946253199265, 0.35, -0.4789071364799733}, 0x0139408DCBBF7A44ULL},
    {id_eyefish, {}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -1.0944227316205906, 0.37883863786866595}, 0x0139408DCBBF7A44ULL},
    {id_eyefish, {}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.3736895920839818, -0.8541476390491014}, 0x0139408DCBBF7A44ULL},
    {id_eyefish, {}, 1, 0x0139408DCBBF7A44ULL, 1, {3.0, 4.0, 0.0}, true, {1.0, 1.3333333333333333, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_fan, {0.6, 0.3}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {-0.7225411086363833, 1.2876079940457446, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_fan, {0.6, 0.3}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {1.4743420727713579, -1.6699746861722953, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_fan, {0.6, 0.3}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.004864649232520292, -1.3, 0.832151629925607}, 0x0139408DCBBF7A44ULL},
    {id_fan, {0.6, 0.3}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {0.5033680394602491, 0.35, -2.2861803552760103}, 0x0139408DCBBF7A44ULL},
    {id_fan, {0.6, 0.3}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, 1.0765266824563728, -0.8564988627893653}, 0x0139408DCBBF7A44ULL},
    {id_fan, {0.6, 0.3}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, -0.48791934127181463, 0.7241786495146612}, 0x0139408DCBBF7A44ULL},
    {id_fan, {0.0, 0.0}, 1, 0x0139408DCBBF7A44ULL, 1, {1.0, 0.0, 0.0}, true, {5.000000000073155e-06, 0.9999999999875, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_fan, {0.0, 1000000.0}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {-1.30000349998375, 0.6999934999912502, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_fan, {0.5, 1e+300}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.1478632923565813, -1.3, 0.8189239566488893}, 0x0139408DCBBF7A44ULL},
    {id_fan, {0.5, 0.1}, 3, 0x0139408DCBBF7A44ULL, 1, {1.0, nan_v, 2.0}, true, {1.0, nan_v, nan_v}, 0x0139408DCBBF7A44ULL},
    {id_fan2, {0.6, 0.3}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {1.2876079940457446, -0.7225411086363833, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_fan2, {0.6, 0.3}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-1.6699746861722953, 1.4743420727713579, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_fan2, {0.6, 0.3}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.832151629925607, -1.3, 0.004864649232520292}, 0x0139408DCBBF7A44ULL},
    {id_fan2, {0.6, 0.3}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2861803552760103, 0.35, 0.5033680394602491}, 0x0139408DCBBF7A44ULL},
    {id_fan2, {0.6, 0.3}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.8564988627893653, 1.0765266824563728}, 0x0139408DCBBF7A44ULL},
    {id_fan2, {0.6, 0.3}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.7241786495146612, -0.48791934127181463}, 0x0139408DCBBF7A44ULL},
    {id_fan2, {0.5, 0.2}, 1, 0x0139408DCBBF7A44ULL, 1, {5e-06, -1e-05, 3.0}, true, {4.27858248953888e-06, 1.0329265795796492e-05, 3.0}, 0x0139408DCBBF7A44ULL},
    {id_fan2, {0.0, 1000000.0}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.6999934999912502, -1.30000349998375, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_fan2, {0.5, -1e+300}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -1.0288312815162637, 0.9132393958725188}, 0x0139408DCBBF7A44ULL},
    {id_fan2, {0.5, 0.1}, 1, 0x0139408DCBBF7A44ULL, 1, {nan_v, 1.0, 2.0}, true, {nan_v, nan_v, 2.0}, 0x0139408DCBBF7A44ULL},
    {id_ngon, {0.8, 0.3, 2.0, 5.0}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.2584565726324507, -0.47999077774598, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_ngon, {0.8, 0.3, 2.0, 5.0}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.37087425354704573, 0.05900272215521181, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_ngon, {0.8, 0.3, 2.0, 5.0}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.8659034336464998, -1.3, 0.5566522073441785}, 0x0139408DCBBF7A44ULL},
    {id_ngon, {0.8, 0.3, 2.0, 5.0}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.3260301655796777, 0.35, -0.1185564238471555}, 0x0139408DCBBF7A44ULL},
    {id_ngon, {0.8, 0.3, 2.0, 5.0}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.5588412838105985, 0.19344505978059176}, 0x0139408DCBBF7A44ULL},
    {id_ngon, {0.8, 0.3, 2.0, 5.0}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.36787423667094993, -0.8408553981050284}, 0x0139408DCBBF7A44ULL},
    {id_ngon, {1.0, 0.0, 0.0, 4.0}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.6999930000699992, -1.2999870001299987, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_ngon, {0.8, 0.3, 2.0, 0.0}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {nan_v, -1.3, nan_v}, 0x0139408DCBBF7A44ULL},
    {id_ngon, {0.8, 0.3, 2.0, 1e+300}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.2568785923096682, -0.47706024286081233, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_ngon, {0.8, 0.3, 2.0, 5.0}, 1, 0x0139408DCBBF7A44ULL, 1, {nan_v, 1.0, 2.0}, true, {nan_v, nan_v, 2.0}, 0x0139408DCBBF7A44ULL},
    {id_ngon, {0.8, 0.3, 2.0, -3.0}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.5730511106705013, -1.3098311101040032}, 0x0139408DCBBF7A44ULL},
    {id_pdj, {1.1, -0.7, 2.3, 0.4}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {-1.8724374189472994, 0.13141245474374064, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_pdj, {1.1, -0.7, 2.3, 0.4}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {0.34476767766503513, -0.050026788614008555, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_pdj, {1.1, -0.7, 2.3, 0.4}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {-0.40730120733917075, -1.3, 0.015387941633269064}, 0x0139408DCBBF7A44ULL},
    {id_pdj, {1.1, -0.7, 2.3, 0.4}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.8015303379814356, 0.35, -0.009046210483812156}, 0x0139408DCBBF7A44ULL},
    {id_pdj, {1.1, -0.7, 2.3, 0.4}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.13871409821786085, -1.1348564048744658}, 0x0139408DCBBF7A44ULL},
    {id_pdj, {1.1, -0.7, 2.3, 0.4}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, -1.7408762038716048, -0.22840477508334234}, 0x0139408DCBBF7A44ULL},
    {id_pdj, {0.0, 0.0, 0.0, 0.0}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {-1.0, -1.0, 0.45}, 0x0139408DCBBF7A44ULL},
  });
}

// Uses one parameter set per variation, the same ones as the formula rows above.
TEST(later_plane_variations, EveryPlaneClassKeepsTheRestOfThePoint) {
  // Every entry here names a plane-form class.
  expect_plane_forms_keep_the_rest({
      {id_blob, {0.2, 1.1, 5}}, {id_bubble, {}}, {id_cross, {}}, {id_curl, {0.4, -0.3}}, {id_cylinder, {}},
      {id_eyefish, {}}, {id_fan, {0.6, 0.3}}, {id_fan2, {0.6, 0.3}}, {id_ngon, {0.8, 0.3, 2, 5}},
      {id_pdj, {1.1, -0.7, 2.3, 0.4}},
  });
}

// add_transform can succeed without adding anything: it returns true with an empty list when no
// plane class applies.
TEST(later_plane_variations, PlaneWordsChooseTheClassAndNoIdentityIsSkipped) {
  // A null type means true is returned but no transform is pushed. This covers blob and eyefish
  // with plane_none, and pdj with an unknown plane number (9). Cross with plane_none still yields
  // its plain tf_cross.
  struct { uint32_t id; std::vector<double> numbers; uint32_t plane; const std::type_info* type; } cases[] = {
      {id_blob, {0, 0, 0}, plane_xz, &typeid(tf_blob_xz)}, {id_blob, {1, 1, 1}, plane_none, nullptr},
      {id_bubble, {}, plane_yz, &typeid(tf_bubble_yz)}, {id_cross, {}, plane_none, &typeid(tf_cross)},
      {id_cross, {}, plane_xy, &typeid(tf_cross_xy)}, {id_curl, {0, 0}, plane_xy, &typeid(tf_curl_xy)},
      {id_cylinder, {}, plane_xz, &typeid(tf_cylinder_xz)}, {id_eyefish, {}, plane_none, nullptr},
      {id_fan, {0, 0}, plane_yz, &typeid(tf_fan_yz)}, {id_fan2, {0, 0}, plane_xy, &typeid(tf_fan2_xy)},
      {id_ngon, {1, 0, 0, 4}, plane_xz, &typeid(tf_ngon_xz)}, {id_pdj, {0, 0, 0, 0}, plane_yz, &typeid(tf_pdj_yz)},
      {id_pdj, {0, 0, 0, 0}, 9, nullptr},
  };
  for (auto& c : cases) {
    xform map;
    ASSERT_TRUE(add_transform(map, c.id, c.numbers, c.plane)) << c.id;
    // Checks that the list is empty exactly when no class is expected, so a transform that would
    // do nothing is left out.
    ASSERT_EQ(map.transforms.size(), c.type ? 1u : 0u) << c.id;
    if (c.type) {
      // typeid on a reference to a polymorphic transform gives its dynamic type, so this checks
      // the exact class and not only the base.
      const transform& made = *map.transforms[0];
      EXPECT_EQ(typeid(made), *c.type) << c.id;
    }
  }
  // A fresh map, so the index 0 below is the ngon added by the only successful call.
  xform map;
  // Too few numbers are refused: blob needs three and ngon needs four.
  EXPECT_FALSE(add_transform(map, id_blob, {1, 2}, plane_xz));
  EXPECT_FALSE(add_transform(map, id_ngon, {1, 2, 3}, plane_xy));
  // Four numbers succeed, and they are stored in order.
  ASSERT_TRUE(add_transform(map, id_ngon, {1, 2, 3, 4}, plane_xy));
  // The reference dynamic_cast throws std::bad_cast if the plane word chose another class.
  const auto& n = dynamic_cast<const tf_ngon_xy&>(*map.transforms[0]);
  // The first number becomes circle.
  EXPECT_EQ(n.circle, 1.0);
  // The second number becomes corners.
  EXPECT_EQ(n.corners, 2.0);
  // The third number becomes power.
  EXPECT_EQ(n.power, 3.0);
  // The fourth number becomes sides. In the formula rows, sides 0 gives NaN in the acted
  // coordinates, while 1e300 and -3 stay finite.
  EXPECT_EQ(n.sides, 4.0);
}
