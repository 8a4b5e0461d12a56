/*
 * Renders a score into one loop of samples. RenderScore sizes and clears the buffer, then takes
 * the parts in order through one Sequencer, whose role methods walk the beats, turn scale degrees
 * into frequencies and hand finished layers to Play. The parts share the buffer, a random stream
 * and a note counter, so their order matters: moving a part, or adding a draw to one role, can
 * change the notes or noise of those that follow.
 */
#include "platform/audio/synth_voice.h"

#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

namespace
{

// Holds the score and the buffer by reference, so both must outlive it. RenderScore fills the
// first three members by position; keep their order.
struct Sequencer
{
    const ScoreDef& score;
    std::vector<float>& out;
    std::uint32_t state;
    std::uint32_t noteSeed = 1;

    // Xorshift scaled to 0..1. A state of zero would stay zero.
    float Random()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 4294967296.0f;
    }

    float BeatSeconds() const { return 60.0f / score.bpm; }

    int TotalBeats() const { return score.bars * score.beatsPerBar; }

    /// The chord root (a scale degree) at a beat.
    int ChordAt(float beat) const
    {
        const std::size_t n = score.chords.empty() ? 1 : score.chords.size();
        const float bar = beat / static_cast<float>(score.beatsPerBar);
        // Chords share the bars evenly: with 4 chords over 8 bars of 4 beats, beat 10 is bar 2.5,
        // and 2.5 * 4 / 8 = 1.25 picks chord 1.
        const std::size_t i = static_cast<std::size_t>(bar * static_cast<float>(n) / static_cast<float>(score.bars));
        return score.chords.empty() ? 0 : score.chords[std::min(i, n - 1)];
    }

    float ChordBeats() const
    {
        const float n = static_cast<float>(score.chords.empty() ? 1 : score.chords.size());
        return static_cast<float>(TotalBeats()) / n;
    }

    /// Hz of a scale degree (any integer; 7 is an octave up in a seven-note scale) at an octave above the root.
    float Hz(int degree, int octave) const
    {
        const int n = static_cast<int>(score.scale.size());
        // A C++ remainder can be negative, so n is added: with seven notes, degree -1 wraps to 6,
        // and (-1 - 6) / 7 puts it one octave down. The scale must not be empty.
        const int wrapped = ((degree % n) + n) % n;
        const int octaves = (degree - wrapped) / n;
        const int midi = score.root + 12 * (octave + octaves) + score.scale[static_cast<std::size_t>(wrapped)];
        return 440.0f * std::exp2((static_cast<float>(midi) - 69.0f) / 12.0f);
    }

    // Clears the delay of its own copy, so the beat alone sets the start: at 120 bpm, beat 3 is
    // 1.5 s in. The modulo brings a start past the end back into the buffer.
    void Play(SynthLayer layer, float beat)
    {
        layer.delay = 0;
        const std::size_t at = static_cast<std::size_t>(beat * BeatSeconds() * scoreSampleRate);
        RenderLayer(layer, noteSeed++, scoreSampleRate, true, out, at % std::max<std::size_t>(out.size(), 1));
    }

    void Pad(const ScorePart& p)
    {
        const float span = ChordBeats();
        // The margin absorbs rounding: a beat that has summed to 31.9999 of 32 would otherwise
        // play an extra chord at the seam.
        for (float beat = 0; beat < static_cast<float>(TotalBeats()) - 1e-3f; beat += span)
        {
            const int chord = ChordAt(beat);
            for (int tone = 0; tone < 3; ++tone)
            {
                for (float detune : {0.997f, 1.003f})
                {
                    SynthLayer l;
                    l.source = SynthSource::Saw;
                    l.frequency = Hz(chord + 2 * tone, p.octave) * detune;
                    l.filter = SynthFilter::LowPass;
                    l.cutoff = 400 + 1600 * p.brightness;
                    l.resonance = 0.8f;
                    l.cutoffLfoRate = 0.07f + 0.02f * static_cast<float>(tone);
                    l.cutoffLfoDepth = 0.6f;
                    l.attack = 0.35f * span * BeatSeconds();
                    l.release = 0.3f * span * BeatSeconds();
                    // The extra 30% equals the release time, so a chord overlaps the start of the
                    // next: 8 beats at 120 bpm last 5.2 s, and the next chord enters at 4 s.
                    l.length = (span + 0.3f * span) * BeatSeconds();
                    l.gain = p.gain / 4;
                    Play(l, beat);
                }
            }
        }
    }

    void Bass(const ScorePart& p)
    {
        const float span = ChordBeats();
        for (float beat = 0; beat < static_cast<float>(TotalBeats()) - 1e-3f; beat += span)
        {
            SynthLayer l;
            l.source = SynthSource::Triangle;
            l.frequency = Hz(ChordAt(beat), p.octave - 1);
            l.filter = SynthFilter::LowPass;
            l.cutoff = 300 + 500 * p.brightness;
            l.attack = 0.4f;
            l.release = 0.8f;
            l.length = span * BeatSeconds() + 0.4f;
            l.gain = p.gain;
            Play(l, beat);
        }
    }

    void Arp(const ScorePart& p)
    {
        static const int pattern[] = {0, 2, 4, 7, 4, 2};
        int n = 0;
        // n counts skipped steps too, which keeps the pattern and the accents tied to the beat
        // whatever the density drops.
        for (float beat = 0; beat < static_cast<float>(TotalBeats()) - 1e-3f; beat += p.step, ++n)
        {
            if (Random() > p.density)
            {
                continue;
            }
            SynthLayer l;
            l.source = SynthSource::Pluck;
            l.frequency = Hz(ChordAt(beat) + pattern[n % 6], p.octave);
            l.decay = 0.6f + 0.8f * p.brightness;
            l.filter = SynthFilter::LowPass;
            l.cutoff = 1200 + 3000 * p.brightness;
            l.length = 1.6f;
            l.release = 0.3f;
            l.gain = p.gain * (n % 2 == 0 ? 1.0f : 0.7f);
            Play(l, beat);
        }
    }

    void Melody(const ScorePart& p)
    {
        // A two-bar phrase, answered: A A' B A'' over eight bars, so the loop has a shape and not a random wander.
        const int phraseBeats = 2 * score.beatsPerBar;
        std::vector<std::pair<float, int>> phrase; // beat in phrase, degree offset
        int degree = 4;
        for (float b = 0; b < static_cast<float>(phraseBeats) - 1e-3f; b += p.step)
        {
            if (Random() > p.density)
            {
                continue;
            }
            // Small moves keep the line singable: a draw of 0.1 gives -2, 0.5 gives 0 and 0.9
            // gives 2. Skipped steps do not move the degree.
            degree += static_cast<int>(std::floor(Random() * 5.0f)) - 2;
            degree = std::clamp(degree, 0, 9);
            phrase.emplace_back(b, degree);
        }
        // Only whole phrases are played: 9 bars hold four, and the last bar has no melody. A score
        // shorter than two bars still gets one.
        const int phrases = std::max(1, TotalBeats() / phraseBeats);
        for (int k = 0; k < phrases; ++k)
        {
            const int shift = (k % 4 == 2) ? 2 : 0;
            for (std::size_t i = 0; i < phrase.size(); ++i)
            {
                const float beat = static_cast<float>(k * phraseBeats) + phrase[i].first;
                int d = phrase[i].second + shift;
                // Strong beats land on a tone of the chord under them.
                if (std::fmod(phrase[i].first, 2.0f) < 1e-3f)
                {
                    const int root = ChordAt(beat);
                    // Scale steps above the chord root, folded into 0..6 even when d lies below
                    // it. Steps 0, 2 and 4 are chord tones and stay, 1, 3 and 5 drop by one, and 6
                    // rises to the root. With root 3, d = 6 gives 3 and becomes 5.
                    const int rel = ((d - root) % 7 + 7) % 7;
                    d += rel == 1 || rel == 3 || rel == 5 ? -1 : (rel == 6 ? 1 : 0);
                }
                // Comes after the chord snap so that the closing note overrides it.
                if (k % 4 == 3 && i + 1 == phrase.size())
                {
                    d = ChordAt(beat) + 7; // the last phrase comes home
                }
                const float next = i + 1 < phrase.size() ? phrase[i + 1].first : static_cast<float>(phraseBeats);
                SynthLayer l;
                l.source = SynthSource::Triangle;
                l.frequency = Hz(d, p.octave);
                l.filter = SynthFilter::LowPass;
                l.cutoff = 1500 + 2500 * p.brightness;
                l.vibratoRate = 5;
                l.vibratoDepth = 0.12f;
                l.attack = 0.06f;
                l.release = 0.25f;
                // A note is held until the next one, or to the phrase's end. A one-beat gap at 120
                // bpm gives 0.5 * 0.95 + 0.2 = 0.675 s, so neighbours overlap slightly.
                l.length = std::max(0.2f, (next - phrase[i].first) * BeatSeconds() * 0.95f) + 0.2f;
                l.gain = p.gain;
                Play(l, beat);
                // Copied once the note is complete, so the noise shares its attack, length and
                // vibrato.
                SynthLayer breath = l;
                breath.source = SynthSource::PinkNoise;
                breath.filter = SynthFilter::BandPass;
                breath.cutoff = l.frequency * 2;
                breath.resonance = 4;
                breath.gain = p.gain * 0.15f;
                breath.decay = 0.15f;
                Play(breath, beat);
            }
        }
    }

    void Pulse(const ScorePart& p)
    {
        for (float beat = 0; beat < static_cast<float>(TotalBeats()) - 1e-3f; beat += p.step)
        {
            SynthLayer l;
            l.source = SynthSource::Fm;
            l.frequency = Hz(ChordAt(beat), p.octave);
            l.fmRatio = 1;
            l.fmIndex = 1.5f * p.brightness;
            l.fmDecay = 0.08f;
            l.decay = 0.18f;
            l.length = 0.8f;
            l.gain = p.gain * (std::fmod(beat, static_cast<float>(score.beatsPerBar)) < 1e-3f ? 1.0f : 0.75f);
            Play(l, beat);
        }
    }

    void Bell(const ScorePart& p)
    {
        for (float beat = 0; beat < static_cast<float>(TotalBeats()) - 1e-3f; beat += p.step)
        {
            if (Random() > p.density)
            {
                continue;
            }
            SynthLayer l;
            l.source = SynthSource::Modal;
            // This second draw is taken only when the bell sounds. It picks a chord tone: 0.4 * 3
            // truncates to 1, two scale steps above the root.
            l.frequency = Hz(ChordAt(beat) + 2 * static_cast<int>(Random() * 3.0f), p.octave);
            l.partials = {{1, 1, 2.5f}, {2.76f, 0.45f, 1.2f}, {5.4f, 0.25f, 0.6f}, {8.93f, 0.12f, 0.3f}};
            l.length = 3;
            l.release = 0.5f;
            l.gain = p.gain;
            Play(l, beat);
        }
    }

    void Drum(const ScorePart& p)
    {
        // Two hits a bar that tighten into three as the bar goes: a running heart.
        static const float hits[] = {0, 0.75f, 2, 2.75f, 3.5f};
        for (int bar = 0; bar < score.bars; ++bar)
        {
            for (float h : hits)
            {
                // Only the hit at 3.5 reaches the draw, so the other four always sound and the
                // random stream moves once a bar.
                if (h > 3 && Random() > p.density)
                {
                    continue;
                }
                SynthLayer l;
                l.source = SynthSource::Sine;
                // Uses degree 0 and not the chord, so the drum keeps its pitch while the harmony
                // moves.
                l.frequency = Hz(0, p.octave - 1) * 2.2f;
                l.endFrequency = Hz(0, p.octave - 1);
                l.glide = 0.06f;
                l.decay = 0.22f;
                l.length = 0.9f;
                l.gain = p.gain * (h == 0 || h == 2 ? 1.0f : 0.7f);
                const float beat = static_cast<float>(bar * score.beatsPerBar) + h;
                Play(l, beat);
                SynthLayer skin;
                skin.source = SynthSource::PinkNoise;
                skin.filter = SynthFilter::LowPass;
                skin.cutoff = 900;
                skin.decay = 0.04f;
                skin.length = 0.2f;
                skin.gain = p.gain * 0.4f;
                Play(skin, beat);
            }
        }
    }

    void Tick(const ScorePart& p)
    {
        // Starts half a step in, so the ticks fall between the steps: with a step of 1 they land
        // on 0.5, 1.5, 2.5.
        for (float beat = p.step / 2; beat < static_cast<float>(TotalBeats()) - 1e-3f; beat += p.step)
        {
            if (Random() > p.density)
            {
                continue;
            }
            SynthLayer l;
            l.source = SynthSource::WhiteNoise;
            l.filter = SynthFilter::HighPass;
            l.cutoff = 5000 + 3000 * p.brightness;
            l.decay = 0.02f;
            l.length = 0.12f;
            l.gain = p.gain;
            Play(l, beat);
        }
    }
};

} // namespace

// The buffer is sized and zeroed before the score is checked, so a score that cannot be played
// gives silence and not old samples.
void RenderScore(const ScoreDef& score, std::vector<float>& out)
{
    const float seconds = std::clamp(score.LoopSeconds(), 0.1f, 120.0f);
    out.assign(static_cast<std::size_t>(seconds * scoreSampleRate), 0.0f);
    // Hz takes remainders by the scale's size, and BeatSeconds and ChordAt divide by the other
    // values, so a zero must not get past here.
    if (score.scale.empty() || score.bpm <= 0 || score.bars <= 0 || score.beatsPerBar <= 0)
    {
        return;
    }
    // The multiplier spreads neighbouring seeds apart, and the offset lets seed 0 start from a
    // nonzero state.
    Sequencer q{score, out, score.seed * 747796405u + 2891336453u};
    for (const ScorePart& p : score.parts)
    {
        switch (p.role)
        {
            case ScoreRole::Pad:
                q.Pad(p);
                break;
            case ScoreRole::Arp:
                q.Arp(p);
                break;
            case ScoreRole::Melody:
                q.Melody(p);
                break;
            case ScoreRole::Pulse:
                q.Pulse(p);
                break;
            case ScoreRole::Bass:
                q.Bass(p);
                break;
            case ScoreRole::Bell:
                q.Bell(p);
                break;
            case ScoreRole::Drum:
                q.Drum(p);
                break;
            case ScoreRole::Tick:
                q.Tick(p);
                break;
        }
    }
}

} // namespace Wistmoor::Platform
