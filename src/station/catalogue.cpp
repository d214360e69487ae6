/*
 * Lists the built-in stations. Each entry holds a display name, a two-letter country code, a
 * stream address and a logo address or NO_LOGO, grouped by country under comment headers.
 * constinit makes the table statically initialized, so it is complete before any dynamic
 * initializer runs, including ones in other files that read it. The array's length is fixed at
 * STATION_COUNT, and a brace list with more entries than that fails to compile. Names are not
 * unique: "Super FM" appears under both Romania and Serbia, so the name alone does not identify a
 * station. The Radio Paradise entry takes its stream from DEFAULT_STATION_URL rather than a
 * literal.
 */
#include "station/station.h"

namespace halcyra::station {

namespace {
// A named std::nullopt that marks entries with no logo. It leaves that entry's fourth field empty,
// so it stands out in the table better than a bare nullopt would.
constexpr std::nullopt_t NO_LOGO = std::nullopt;
}  // namespace

// clang-format off
constinit const std::array<Station, STATION_COUNT> STATIONS = {{
    // Argentina
    {"Rock & Pop 95.9", "AR", "https://playerservices.streamtheworld.com/api/livestream-redirect/ROCKANDPOPAAC.aac", "https://www.fmrockandpop.com/img/logo-rockandpop.png"},
    {"Blue 100.7", "AR", "https://playerservices.streamtheworld.com/api/livestream-redirect/BLUE_FM_100_7AAC.aac", "https://www.bluefm.com.ar/img/logo-blue.png"},
    {"Metro 95.1", "AR", "https://playerservices.streamtheworld.com/api/livestream-redirect/METRO_951AAC.aac", "https://www.metro951.com/img/logo-metro.png"},
    // Australia
    {"Nova 91.9", "AU", "https://streaming.novaentertainment.com.au/nova919", "https://www.novafm.com.au/images/stations/nova919.png"},
    {"Fresh 92.7", "AU", "https://fresh927.streamguys1.com/fresh927", "https://www.fresh927.com.au/images/fresh927-logo.png"},
    // Austria
    {"FM4", "AT", "https://orf-live.ors-shoutcast.at/fm4-q2a", "https://fm4.orf.at/static/img/fm4-logo.png"},
    {"Hitradio Ö3", "AT", "https://orf-live.ors-shoutcast.at/oe3-q2a", "https://oe3.orf.at/static/img/oe3-logo.png"},
    {"Radio Wien", "AT", "https://orf-live.ors-shoutcast.at/wie-q2a", "https://wien.orf.at/static/img/radio-wien-logo.png"},
    // Belgium
    {"Tomorrowland One World Radio", "BE", "https://playerservices.streamtheworld.com/api/livestream-redirect/OWR_INTERNATIONAL.mp3", "https://www.tomorrowland.com/images/one-world-radio-logo.png"},
    {"Qmusic Belgium", "BE", "https://icecast-qmusicbe-cdp.triple-it.nl/qmusic.mp3", "https://qmusic.be/images/qmusic-logo.png"},
    {"JOE", "BE", "https://icecast-qmusicbe-cdp.triple-it.nl/joe.mp3", "https://joe.be/images/joe-logo.png"},
    {"Nostalgie Vlaanderen", "BE", "https://playerservices.streamtheworld.com/api/livestream-redirect/NOSTALGIEWHATAFEELING.mp3", "https://nostalgie.be/images/nostalgie-logo.png"},
    {"Mint", "BE", "https://playerservices.streamtheworld.com/api/livestream-redirect/MINT.mp3", "https://www.mint.be/images/mint-logo.png"},
    // Brazil
    {"JB FM", "BR", "https://playerservices.streamtheworld.com/api/livestream-redirect/JBFMAAC.aac", "https://www.jb.fm/img/jbfm-logo.png"},
    {"Rádio Cidade 102.9", "BR", "https://playerservices.streamtheworld.com/api/livestream-redirect/CIDADE_RJAAC.aac", "https://www.radiocidade.fm/img/cidade-logo.png"},
    {"Bossa Jazz Brasil", "BR", "https://centova5.transmissaodigital.com:20104/live", "https://www.bossajazzbrasil.com/images/logo.png"},
    // Bulgaria
    {"Radio 1 Bulgaria", "BG", "https://play.global.audio/radio1128", "https://www.radio1.bg/img/radio1-logo.png"},
    {"Metro Hits Radio", "BG", "https://play.global.audio/metrohits128", "https://www.metrohits.bg/img/metro-hits-logo.png"},
    {"Avto Radio", "BG", "https://play.global.audio/avtoradio128", "https://www.avtoradio.bg/img/avto-radio-logo.png"},
    // Canada
    {"Indie88", "CA", "https://live.leanstream.co/CINDFM", "https://indie88.com/wp-content/themes/indie88/images/indie88-logo.png"},
    {"Ancient FM", "CA", "https://mediaserv73.live-streams.nl:18058/stream", "https://www.ancientfm.com/images/ancient-fm-logo.png"},
    {"DKFM Shoegaze Radio", "CA", "https://kathy.torontocast.com:3060/stream", "https://decayfm.com/images/dkfm-logo.png"},
    // Chile
    {"Sonar 105.3", "CL", "https://playerservices.streamtheworld.com/api/livestream-redirect/SONAR_FMAAC.aac", NO_LOGO},
    {"Radio Futuro", "CL", "https://playerservices.streamtheworld.com/api/livestream-redirect/FUTUROAAC.aac", "https://www.futuro.cl/img/futuro-logo.png"},
    // Colombia
    {"Radioacktiva", "CO", "https://playerservices.streamtheworld.com/api/livestream-redirect/RADIO_ACKTIVAAAC.aac", "https://www.radioacktiva.com/img/radioacktiva-logo.png"},
    {"LOS40 Colombia", "CO", "https://playerservices.streamtheworld.com/api/livestream-redirect/LOS40_COLOMBIAAAC.aac", "https://los40.com.co/img/los40-logo.png"},
    {"La Mega", "CO", "https://playerservices.streamtheworld.com/api/livestream-redirect/LA_MEGAAAC.aac", "https://www.lamega.com.co/img/la-mega-logo.png"},
    // Croatia
    {"Top Radio", "HR", "https://stream.topradio.hr/topradio.mp3", "https://www.topradio.hr/img/top-radio-logo.png"},
    {"Radio 101 Rock", "HR", "https://stream.radio101.hr/rock.mp3", "https://www.radio101.hr/img/radio101-rock-logo.png"},
    {"HRT HR 2", "HR", "https://playerservices.streamtheworld.com/api/livestream-redirect/PROGRAM2AAC.aac", "https://radio.hrt.hr/img/hr2-logo.png"},
    {"Top Radio Yugo", "HR", "https://stream.topradio.hr/yugo.mp3", "https://www.topradio.hr/img/top-radio-yugo-logo.png"},
    // Czechia
    {"Radio 1 Praha", "CZ", "https://icecast2.play.cz/radio1.mp3", "https://www.radio1.cz/img/radio1-logo.png"},
    {"Radio Wave", "CZ", "https://rozhlas.stream/wave_mp3_128.mp3", "https://wave.rozhlas.cz/img/radio-wave-logo.png"},
    // Denmark
    {"Radio Globus", "DK", "https://stream.radioglobus.dk/globus.mp3", "https://www.radioglobus.dk/img/radio-globus-logo.png"},
    {"go!FM", "DK", "https://stream.gofm.dk/gofm.mp3", "https://www.gofm.dk/img/gofm-logo.png"},
    {"Classic Rock Danmark", "DK", "https://live-bauerdk.sharp-stream.com/classicrock_dk_mp3", "https://www.classicrock.dk/img/classic-rock-logo.png"},
    {"Tango Copenhagen Radio", "DK", "https://stream.tangocopenhagen.dk/live", NO_LOGO},
    // Estonia
    {"Raadio 2", "EE", "https://icecast.err.ee/raadio2.mp3", "https://r2.err.ee/img/raadio2-logo.png"},
    {"Sky Plus", "EE", "https://edge03.cdn.bitflip.ee:8888/SKYPLUS", "https://www.skyplus.ee/img/sky-plus-logo.png"},
    {"Klassikaraadio Jazz", "EE", "https://icecast.err.ee/klassikaraadiojazz.mp3", "https://klassikaraadio.err.ee/img/klassikaraadio-jazz-logo.png"},
    {"Raadio Elmar", "EE", "https://edge03.cdn.bitflip.ee:8888/ELMAR", "https://www.elmar.ee/img/raadio-elmar-logo.png"},
    // Finland
    {"Sea FM", "FI", "https://stream.seafm.fi/seafm.mp3", "https://www.seafm.fi/img/sea-fm-logo.png"},
    {"Doubleclap Radio", "FI", "https://stream.doubleclap.fi/doubleclap.mp3", "https://www.doubleclap.fi/img/doubleclap-logo.png"},
    // France
    {"Radio Meuh", "FR", "https://radiomeuh.ice.infomaniak.ch/radiomeuh-128.mp3", "https://www.radiomeuh.com/images/radio-meuh-logo.png"},
    {"Radio FG", "FR", "https://radiofg.impek.com/fg", "https://www.radiofg.com/img/radio-fg-logo.png"},
    {"Djam Radio", "FR", "https://www.djamradio.com/sound", "https://www.djamradio.com/images/djam-logo.png"},
    // Germany
    {"ROCK ANTENNE", "DE", "https://stream.rockantenne.de/rockantenne/stream/mp3", "https://www.rockantenne.de/logos/rock-antenne/rock-antenne-logo.png"},
    {"TechnoBase.FM", "DE", "https://listen.technobase.fm/tunein-mp3", "https://www.technobase.fm/images/technobase-logo.png"},
    {"ByteFM", "DE", "https://bytefm.cast.addradio.de/bytefm/main/high/stream.mp3", "https://www.byte.fm/static/img/bytefm-logo.png"},
    {"WDR 2", "DE", "https://wdr-wdr2-rheinland.icecastssl.wdr.de/wdr/wdr2/rheinland/mp3/128/stream.mp3", "https://www1.wdr.de/radio/wdr2/wdr2-logo.png"},
    {"BAYERN 3", "DE", "https://dispatcher.rndfnk.com/br/br3/live/mp3/mid", "https://www.br.de/radio/bayern3/bayern3-logo.png"},
    {"1LIVE", "DE", "https://wdr-1live-live.icecastssl.wdr.de/wdr/1live/live/mp3/128/stream.mp3", "https://www1.wdr.de/radio/1live/1live-logo.png"},
    {"1LIVE DIGGI", "DE", "https://wdr-1live-diggi.icecastssl.wdr.de/wdr/1live/diggi/mp3/128/stream.mp3", "https://www1.wdr.de/radio/1live/1live-diggi-logo.png"},
    {"NDR 2", "DE", "https://icecast.ndr.de/ndr/ndr2/niedersachsen/mp3/128/stream.mp3", "https://www.ndr.de/ndr2/ndr2-logo.png"},
    {"HIT RADIO FFH", "DE", "https://mp3.ffh.de/radioffh/hqlivestream.mp3", "https://www.ffh.de/fileadmin/templates/ffh/images/ffh-logo.png"},
    {"ROCK ANTENNE Punk Rock", "DE", "https://stream.rockantenne.de/punkrock/stream/mp3", "https://www.rockantenne.de/logos/punkrock/punkrock-logo.png"},
    {"OLDIE ANTENNE", "DE", "https://stream.oldie-antenne.de/oldie-antenne/stream/mp3", "https://www.oldie-antenne.de/logos/oldie-antenne/oldie-antenne-logo.png"},
    {"RauteMusik.FM", "DE", "https://streams.rautemusik.fm/main/mp3-192", "https://www.rautemusik.fm/images/rautemusik-logo.png"},
    {"0N Indie", "DE", "https://0n-indie.radionetz.de/0n-indie.mp3", "https://www.0nlineradio.com/logos/0n-indie.png"},
    {"0N Classic Rock", "DE", "https://0n-classicrock.radionetz.de/0n-classicrock.mp3", "https://www.0nlineradio.com/logos/0n-classicrock.png"},
    {"HouseTime.FM", "DE", "https://listen.housetime.fm/tunein-mp3", "https://www.housetime.fm/images/housetime-logo.png"},
    // Greece
    {"En Lefko 87.7", "GR", "https://stream.radiojar.com/enlefko877", "https://www.enlefko.fm/images/en-lefko-logo.png"},
    // Hungary
    {"Danubius Rádió", "HU", "https://stream.danubiusradio.hu/danubius_192k", "https://www.danubiusradio.hu/img/danubius-logo.png"},
    {"Oxygen Indie", "HU", "https://oxygenmusic.hu:8000/indie", "https://www.oxygenmusic.hu/img/oxygen-indie-logo.png"},
    {"Oxygen Classic Rock", "HU", "https://oxygenmusic.hu:8000/classicrock", "https://www.oxygenmusic.hu/img/oxygen-classic-rock-logo.png"},
    // India
    {"Mirchi Top 20", "IN", "https://playerservices.streamtheworld.com/api/livestream-redirect/MIRCHI_TOP20AAC.aac", "https://www.radiomirchi.com/assets/images/mirchi-top-20.png"},
    {"Mirchi Love", "IN", "https://playerservices.streamtheworld.com/api/livestream-redirect/MIRCHI_LOVEAAC.aac", "https://www.radiomirchi.com/assets/images/mirchi-love.png"},
    {"Hungama Bollywood Dil Se", "IN", "https://stream.hungama.com/radio/bollywood-dil-se.mp3", "https://www.hungama.com/images/radio/bollywood-dil-se.png"},
    // Ireland
    {"Today FM", "IE", "https://playerservices.streamtheworld.com/api/livestream-redirect/TODAYFMAAC.aac", "https://www.todayfm.com/img/today-fm-logo.png"},
    {"Radio Siamsa", "IE", "https://stream.radiosiamsa.ie/live.mp3", "https://www.radiosiamsa.ie/img/radio-siamsa-logo.png"},
    // Italy
    {"LifeGate Radio", "IT", "https://lifegateradio.ice.infomaniak.ch/lifegateradio-128.mp3", "https://www.lifegate.it/img/lifegate-radio-logo.png"},
    {"Radio Marte", "IT", "https://stream.radiomarte.it/marte.mp3", "https://www.radiomarte.it/img/radio-marte-logo.png"},
    {"Radio Bruno Top 40", "IT", "https://stream.radiobruno.it/top40.mp3", "https://www.radiobruno.it/img/radio-bruno-top40-logo.png"},
    {"Radio Margherita", "IT", "https://stream.radiomargherita.com/margherita.mp3", "https://www.radiomargherita.com/img/radio-margherita-logo.png"},
    {"Radio Classica", "IT", "https://stream.radioclassica.it/classica.mp3", "https://www.radioclassica.it/img/radio-classica-logo.png"},
    {"Musica Jazz Radio", "IT", "https://stream.musicajazz.it/musicajazz.mp3", "https://www.musicajazz.it/img/musica-jazz-radio-logo.png"},
    {"Radio Sintony", "IT", "https://stream.radiosintony.it/sintony.mp3", "https://www.radiosintony.it/img/radio-sintony-logo.png"},
    {"Radio Italia Anni 60", "IT", "https://stream.radioitaliaanni60.it/anni60.mp3", "https://www.radioitaliaanni60.it/img/anni60-logo.png"},
    {"DumDUM Radio", "IT", "https://stream.dumdumradio.it/dumdum.mp3", "https://www.dumdumradio.it/img/dumdum-logo.png"},
    {"Radio Linea Italia", "IT", "https://stream.radiolinea.it/italia.mp3", "https://www.radiolinea.it/img/radio-linea-italia-logo.png"},
    // Japan
    {"LISTEN.moe", "JP", "https://listen.moe/stream", "https://listen.moe/images/logo.png"},
    {"J-Pop Powerplay", "JP", "https://kathy.torontocast.com:3560/stream", "https://asiadreamradio.torontocast.stream/images/jpop-powerplay.png"},
    {"BOX: Japan City Pop", "JP", "https://boxradio-edge-00.streamafrica.net/japancitypop", "https://boxradio.net/images/japan-city-pop.png"},
    {"Jazz Sakura", "JP", "https://kathy.torontocast.com:3330/stream", NO_LOGO},
    {"Big B Radio J-Pop", "JP", "https://antares.dribbcast.com/proxy/jpop", "https://www.bigbradio.net/images/jpop.png"},
    // Latvia
    {"Radio SWH", "LV", "https://live.radioswh.lv:8443/swhmp3", "https://www.radioswh.lv/img/radio-swh-logo.png"},
    {"Star FM", "LV", "https://live.starfm.lv/starfm.mp3", "https://www.starfm.lv/img/star-fm-logo.png"},
    // Lithuania
    {"Radiocentras", "LT", "https://stream.rc.lt/rc128.mp3", "https://www.rc.lt/img/radiocentras-logo.png"},
    {"Rock FM Lietuva", "LT", "https://stream.rockfm.lt/rockfm128.mp3", "https://www.rockfm.lt/img/rock-fm-logo.png"},
    // Mexico
    {"Alfa 91.3", "MX", "https://playerservices.streamtheworld.com/api/livestream-redirect/XHFAJ_FMAAC.aac", "https://www.alfa913.com/img/alfa-logo.png"},
    {"Joya 93.7", "MX", "https://playerservices.streamtheworld.com/api/livestream-redirect/XEJP_FMAAC.aac", "https://www.joya937.mx/img/joya-logo.png"},
    // Netherlands
    {"NPO Radio 2", "NL", "https://icecast.omroep.nl/radio2-bb-mp3", "https://www.nporadio2.nl/images/npo-radio-2-logo.png"},
    {"NPO 3FM", "NL", "https://icecast.omroep.nl/3fm-bb-mp3", "https://www.npo3fm.nl/images/npo-3fm-logo.png"},
    {"KINK", "NL", "https://playerservices.streamtheworld.com/api/livestream-redirect/KINK.mp3", "https://kink.nl/images/kink-logo.png"},
    {"Radio 538", "NL", "https://playerservices.streamtheworld.com/api/livestream-redirect/RADIO538.mp3", "https://www.538.nl/images/538-logo.png"},
    {"Sublime", "NL", "https://playerservices.streamtheworld.com/api/livestream-redirect/SUBLIME.mp3", "https://www.sublime.nl/images/sublime-logo.png"},
    {"Radio 10", "NL", "https://playerservices.streamtheworld.com/api/livestream-redirect/RADIO10.mp3", "https://www.radio10.nl/images/radio10-logo.png"},
    {"Radio Veronica", "NL", "https://playerservices.streamtheworld.com/api/livestream-redirect/VERONICA.mp3", "https://www.radioveronica.nl/images/veronica-logo.png"},
    {"Qmusic", "NL", "https://icecast-qmusicnl-cdp.triple-it.nl/Qmusic_nl_live_96.mp3", "https://qmusic.nl/images/qmusic-logo.png"},
    // New Zealand
    {"RadioActive.FM", "NZ", "https://stream.radioactive.fm/radioactive.mp3", "https://www.radioactive.fm/img/radioactive-logo.png"},
    {"MAD FM 106.7", "NZ", "https://stream.madfm.co.nz/madfm.mp3", "https://www.madfm.co.nz/img/mad-fm-logo.png"},
    {"Vinyl Radio NZ", "NZ", "https://stream.vinylradio.co.nz/vinyl.mp3", "https://www.vinylradio.co.nz/img/vinyl-radio-logo.png"},
    // Norway
    {"NRK mP3", "NO", "https://lyd.nrk.no/nrk_radio_mp3_mp3_h", "https://www.nrk.no/img/nrk-mp3-logo.png"},
    // Poland
    {"Radio Nowy Świat", "PL", "https://stream.rcs.revma.com/ye5kghkgcm0uv", "https://nowyswiat.online/img/radio-nowy-swiat-logo.png"},
    // Portugal
    {"RFM", "PT", "https://playerservices.streamtheworld.com/api/livestream-redirect/RFMAAC.aac", "https://rfm.sapo.pt/img/rfm-logo.png"},
    {"Futura", "PT", "https://stream.radiofutura.pt/futura.mp3", "https://www.radiofutura.pt/img/futura-logo.png"},
    // Romania
    {"Rock FM Hard Rock", "RO", "https://live.rockfm.ro/hardrock.aacp", "https://www.rockfm.ro/img/rock-fm-hard-rock-logo.png"},
    {"Radio Impuls", "RO", "https://live.radio-impuls.ro/impuls.mp3", "https://www.radio-impuls.ro/img/radio-impuls-logo.png"},
    {"Super FM", "RO", "https://live.superfm.ro/superfm.mp3", "https://www.superfm.ro/img/super-fm-logo.png"},
    // Serbia
    {"Blok radio", "RS", "https://stream.blokradio.rs/hls/blok/playlist.m3u8", "https://www.blokradio.rs/img/blok-radio-logo.png"},
    {"Play Radio", "RS", "https://stream.playradio.rs:8443/play.mp3", "https://www.playradio.rs/img/play-radio-logo.png"},
    {"Cool Radio", "RS", "https://live.coolradio.rs/cool128", "https://www.coolradio.rs/img/cool-radio-logo.png"},
    {"Rock Radio Beograd", "RS", "https://stream.rockradio.rs/rock.mp3", "https://www.rockradio.rs/img/rock-radio-logo.png"},
    {"Super FM", "RS", "https://onair.superfm.rs/superfm.mp3", "https://www.superfm.rs/img/super-fm-logo.png"},
    {"Play Radio Party", "RS", "https://stream.playradio.rs:8443/party.mp3", "https://www.playradio.rs/img/play-radio-party-logo.png"},
    {"Laguna", "RS", "https://stream.radiolaguna.rs/laguna.mp3", NO_LOGO},
    {"WTF Radio", "RS", "https://stream.wtfradio.rs/wtf.mp3", "https://www.wtfradio.rs/img/wtf-radio-logo.png"},
    {"Red Radio", "RS", "https://stream.redradio.rs/red.mp3", "https://www.redradio.rs/img/red-radio-logo.png"},
    {"Radio Stari Grad", "RS", "https://stream.radiostarigrad.rs/starigrad.mp3", "https://www.radiostarigrad.rs/img/radio-stari-grad-logo.png"},
    {"Radio Balkan Zabavna", "RS", "https://stream.radiobalkan.rs/zabavna.mp3", "https://www.radiobalkan.rs/img/zabavna-logo.png"},
    {"Radio Balkan Narodna", "RS", "https://stream.radiobalkan.rs/narodna.mp3", "https://www.radiobalkan.rs/img/narodna-logo.png"},
    // Slovakia
    {"Rádio Expres", "SK", "https://stream.bauermedia.sk/expres-hi.mp3", "https://www.expres.sk/img/radio-expres-logo.png"},
    {"Europa 2", "SK", "https://stream.europa2.sk/europa2.mp3", "https://www.europa2.sk/img/europa2-logo.png"},
    {"Rádio Slovensko", "SK", "https://icecast.stv.livebox.sk/slovensko_128.mp3", "https://slovensko.rtvs.sk/img/radio-slovensko-logo.png"},
    {"Fresh Rádio", "SK", "https://stream.freshradio.sk/fresh.mp3", "https://www.freshradio.sk/img/fresh-radio-logo.png"},
    // Slovenia
    {"Radio 1 Rock", "SI", "https://live.radio1.si/Radio1Rock", "https://www.radio1.si/img/radio1-rock-logo.png"},
    {"Radio 1", "SI", "https://live.radio1.si/Radio1", "https://www.radio1.si/img/radio1-logo.png"},
    {"Val 202", "SI", "https://mp3.rtvslo.si/val202", "https://val202.rtvslo.si/img/val202-logo.png"},
    // South Africa
    {"Jacaranda FM", "ZA", "https://playerservices.streamtheworld.com/api/livestream-redirect/JACARANDAAAC.aac", "https://www.jacarandafm.com/img/jacaranda-fm-logo.png"},
    {"East Coast Radio", "ZA", "https://playerservices.streamtheworld.com/api/livestream-redirect/ECR_AAC.aac", "https://www.ecr.co.za/img/east-coast-radio-logo.png"},
    {"947", "ZA", "https://playerservices.streamtheworld.com/api/livestream-redirect/FM947AAC.aac", "https://www.947.co.za/img/947-logo.png"},
    // South Korea
    {"Big B Radio K-Pop", "KR", "https://antares.dribbcast.com/proxy/kpop", "https://www.bigbradio.net/images/kpop.png"},
    {"LISTEN.moe KPOP", "KR", "https://listen.moe/kpop/stream", "https://listen.moe/images/logo-kpop.png"},
    // Spain
    {"LOS40", "ES", "https://playerservices.streamtheworld.com/api/livestream-redirect/LOS40.mp3", "https://los40.com/img/los40-logo.png"},
    {"Café del Mar", "ES", "https://streams.radio.co/se1a320b47/listen", "https://cafedelmar.com/img/cafe-del-mar-logo.png"},
    {"LOS40 Classic", "ES", "https://playerservices.streamtheworld.com/api/livestream-redirect/LOS40_CLASSIC.mp3", "https://los40.com/img/los40-classic-logo.png"},
    {"Flaix FM", "ES", "https://flaixfm.streaming-pro.com:8000/flaixfm.mp3", "https://www.flaixfm.cat/img/flaix-fm-logo.png"},
    {"Costa Del Mar Smooth Jazz", "ES", "https://radio4.cdm-radio.com:18012/stream-mp3-Smooth", "https://www.cdm-radio.com/img/smooth-jazz-logo.png"},
    // Sweden
    {"Sveriges Radio P3", "SE", "https://http-live.sr.se/p3-mp3-192", "https://sverigesradio.se/img/p3-logo.png"},
    // Switzerland
    {"Radio Swiss Jazz", "CH", "https://stream.srg-ssr.ch/m/rsj/mp3_128", "https://www.radioswissjazz.ch/img/radio-swiss-jazz-logo.png"},
    {"Radio Swiss Classic", "CH", "https://stream.srg-ssr.ch/m/rsc_de/mp3_128", "https://www.radioswissclassic.ch/img/radio-swiss-classic-logo.png"},
    {"Radio Swiss Pop", "CH", "https://stream.srg-ssr.ch/m/rsp/mp3_128", "https://www.radioswisspop.ch/img/radio-swiss-pop-logo.png"},
    {"SRF 3", "CH", "https://stream.srg-ssr.ch/m/drs3/mp3_128", "https://www.srf.ch/img/srf3-logo.png"},
    {"Couleur 3", "CH", "https://stream.srg-ssr.ch/m/couleur3/mp3_128", "https://www.rts.ch/img/couleur3-logo.png"},
    // Türkiye
    {"Süper FM", "TR", "https://playerservices.streamtheworld.com/api/livestream-redirect/SUPER_FM.mp3", "https://www.superfm.com.tr/img/super-fm-logo.png"},
    {"Joy Türk", "TR", "https://playerservices.streamtheworld.com/api/livestream-redirect/JOY_TURK.mp3", "https://www.joyturk.com.tr/img/joy-turk-logo.png"},
    {"Metro FM", "TR", "https://playerservices.streamtheworld.com/api/livestream-redirect/METRO_FM.mp3", "https://www.metrofm.com.tr/img/metro-fm-logo.png"},
    {"Alem FM", "TR", "https://turkmedya.radyotvonline.net/alemfmaac", "https://www.alemfm.com/img/alem-fm-logo.png"},
    // Ukraine
    {"Kiss FM Ukraine", "UA", "https://online.kissfm.ua/KissFM", "https://www.kissfm.ua/img/kiss-fm-logo.png"},
    {"Radio ROKS Classic Rock", "UA", "https://online.radioroks.ua/RadioROKS_ClassicRock", "https://www.radioroks.ua/img/classic-rock-logo.png"},
    {"Radio ROKS Новий Рок", "UA", "https://online.radioroks.ua/RadioROKS_NewRock", "https://www.radioroks.ua/img/new-rock-logo.png"},
    // United Kingdom
    {"Worldwide FM", "GB", "https://worldwidefm.out.airtime.pro/worldwidefm_a", "https://worldwidefm.net/img/worldwide-fm-logo.png"},
    {"Radio X", "GB", "https://media-ssl.musicradio.com/RadioXUK", "https://www.globalplayer.com/img/radio-x-logo.png"},
    {"Capital", "GB", "https://media-ssl.musicradio.com/CapitalUK", "https://www.globalplayer.com/img/capital-logo.png"},
    {"Heart London", "GB", "https://media-ssl.musicradio.com/HeartLondon", "https://www.globalplayer.com/img/heart-logo.png"},
    {"Smooth", "GB", "https://media-ssl.musicradio.com/SmoothUK", "https://www.globalplayer.com/img/smooth-logo.png"},
    {"Classic FM", "GB", "https://media-ssl.musicradio.com/ClassicFM", "https://www.globalplayer.com/img/classic-fm-logo.png"},
    // United States
    {"Radio Paradise", "US", DEFAULT_STATION_URL, "https://img.radioparadise.com/logos/radio-paradise-main.png"},
    {"Radio Paradise Mellow", "US", "https://stream.radioparadise.com/mellow-320", "https://img.radioparadise.com/logos/radio-paradise-mellow.png"},
    {"Radio Paradise Rock", "US", "https://stream.radioparadise.com/rock-320", "https://img.radioparadise.com/logos/radio-paradise-rock.png"},
    {"Radio Paradise Global", "US", "https://stream.radioparadise.com/global-320", "https://img.radioparadise.com/logos/radio-paradise-global.png"},
    {"Radio Paradise Serenity", "US", "https://stream.radioparadise.com/serenity", "https://img.radioparadise.com/logos/radio-paradise-serenity.png"},
    {"WFMU Freeform", "US", "https://stream0.wfmu.org/freeform-128k", "https://wfmu.org/images/wfmu-logo.png"},
    {"WFMU Rock'n'Soul", "US", "https://stream0.wfmu.org/rocknsoul", "https://wfmu.org/images/rock-n-soul-logo.png"},
    {"Jazz24", "US", "https://live.wostreaming.net/direct/ppm-jazz24aac256-ibc1", "https://www.jazz24.org/img/jazz24-logo.png"},
    {"WQXR 105.9 FM", "US", "https://stream.wqxr.org/wqxr", "https://www.wqxr.org/img/wqxr-logo.png"},
    {"WYEP 91.3", "US", "https://ais-sa3.cdnstream1.com/2557_128.mp3", "https://www.wyep.org/img/wyep-logo.png"},
    {"SomaFM Groove Salad", "US", "https://ice1.somafm.com/groovesalad-128-mp3", "https://somafm.com/img3/groovesalad-400.jpg"},
    {"SomaFM Drone Zone", "US", "https://ice1.somafm.com/dronezone-128-mp3", "https://somafm.com/img3/dronezone-400.jpg"},
    {"SomaFM Secret Agent", "US", "https://ice1.somafm.com/secretagent-128-mp3", "https://somafm.com/img3/secretagent-400.jpg"},
    {"SomaFM Indie Pop Rocks!", "US", "https://ice1.somafm.com/indiepop-128-mp3", "https://somafm.com/img3/indiepop-400.jpg"},
    {"SomaFM Lush", "US", "https://ice1.somafm.com/lush-128-mp3", "https://somafm.com/img3/lush-400.jpg"},
    {"SomaFM Deep Space One", "US", "https://ice1.somafm.com/deepspaceone-128-mp3", "https://somafm.com/img3/deepspaceone-400.jpg"},
    {"SomaFM Space Station Soma", "US", "https://ice1.somafm.com/spacestation-128-mp3", "https://somafm.com/img3/spacestation-400.jpg"},
    {"SomaFM DEF CON Radio", "US", "https://ice1.somafm.com/defcon-128-mp3", "https://somafm.com/img3/defcon-400.jpg"},
    {"SomaFM Beat Blender", "US", "https://ice1.somafm.com/beatblender-128-mp3", "https://somafm.com/img3/beatblender-400.jpg"},
    {"SomaFM Boot Liquor", "US", "https://ice1.somafm.com/bootliquor-128-mp3", "https://somafm.com/img3/bootliquor-400.jpg"},
    {"SomaFM Sonic Universe", "US", "https://ice1.somafm.com/sonicuniverse-128-mp3", "https://somafm.com/img3/sonicuniverse-400.jpg"},
    {"SomaFM The Trip", "US", "https://ice1.somafm.com/thetrip-128-mp3", "https://somafm.com/img3/thetrip-400.jpg"},
    {"SomaFM Underground 80s", "US", "https://ice1.somafm.com/u80s-128-mp3", "https://somafm.com/img3/u80s-400.jpg"},
    {"SomaFM Left Coast 70s", "US", "https://ice1.somafm.com/seventies-128-mp3", "https://somafm.com/img3/seventies-400.jpg"},
    {"SomaFM Fluid", "US", "https://ice1.somafm.com/fluid-128-mp3", "https://somafm.com/img3/fluid-400.jpg"},
    {"SomaFM Folk Forward", "US", "https://ice1.somafm.com/folkfwd-128-mp3", "https://somafm.com/img3/folkfwd-400.jpg"},
    {"SomaFM Suburbs of Goa", "US", "https://ice1.somafm.com/suburbsofgoa-128-mp3", "https://somafm.com/img3/suburbsofgoa-400.jpg"},
    {"SomaFM ThistleRadio", "US", "https://ice1.somafm.com/thistle-128-mp3", "https://somafm.com/img3/thistle-400.jpg"},
    {"SomaFM cliqhop idm", "US", "https://ice1.somafm.com/cliqhop-128-mp3", "https://somafm.com/img3/cliqhop-400.jpg"},
    {"SomaFM Dub Step Beyond", "US", "https://ice1.somafm.com/dubstep-128-mp3", "https://somafm.com/img3/dubstep-400.jpg"},
    {"SomaFM Metal Detector", "US", "https://ice1.somafm.com/metal-128-mp3", "https://somafm.com/img3/metal-400.jpg"},
    {"SomaFM Heavyweight Reggae", "US", "https://ice1.somafm.com/reggae-128-mp3", "https://somafm.com/img3/reggae-400.jpg"},
    {"SomaFM Vaporwaves", "US", "https://ice1.somafm.com/vaporwaves-128-mp3", "https://somafm.com/img3/vaporwaves-400.jpg"},
    {"SomaFM Synphaera", "US", "https://ice1.somafm.com/synphaera-128-mp3", "https://somafm.com/img3/synphaera-400.jpg"},
    {"SomaFM PopTron", "US", "https://ice1.somafm.com/poptron-128-mp3", "https://somafm.com/img3/poptron-400.jpg"},
    {"SomaFM Illinois Street Lounge", "US", "https://ice1.somafm.com/illstreet-128-mp3", "https://somafm.com/img3/illstreet-400.jpg"},
    {"SomaFM Digitalis", "US", "https://ice1.somafm.com/digitalis-128-mp3", "https://somafm.com/img3/digitalis-400.jpg"},
    {"SomaFM Covers", "US", "https://ice1.somafm.com/covers-128-mp3", "https://somafm.com/img3/covers-400.jpg"},
}};
// clang-format on

}  // namespace halcyra::station
