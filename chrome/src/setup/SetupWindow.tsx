import { ArrowLeft, ArrowRight, Bookmark, Check, Compass, Download, Earth, Keyboard, Search, ShieldCheck, Sparkles } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import * as bridge from '../bridge/chrome_command_bridge';
import type { SettingOption, SettingsView } from '../bridge/native_types';
import { class_names } from '../components/class_names';
import { apply_theme, set_theme_preference, theme_preference, type ThemePreference } from '../theme/theme_store';
import { APPEARANCE_CHOICES, failure_message, import_failure_message, import_message, SETUP_STEPS, TOUR, type SetupStep } from './setup_steps';

function OptionRow<Value extends string>({ label, options, value, disabled, onChoose }: {
  label: string;
  options: readonly SettingOption[] | readonly { value: Value; label: string }[];
  value: string | undefined;
  disabled: boolean;
  onChoose: (value: Value) => void;
}) {
  return (
    <div className="bui-options" role="group" aria-label={label}>
      {options.map((option) => {
        const selected = option.value === value;
        return (
          <button key={option.value} type="button" className={class_names('bui-option', selected && 'is-selected')}
            aria-pressed={selected} disabled={disabled} onClick={() => onChoose(option.value as Value)}>
            {option.label}
            {selected ? <Check size={15} aria-hidden="true" /> : null}
          </button>
        );
      })}
    </div>
  );
}

function ChoiceGroup({ icon, title, line, children }: { icon: ReactNode; title: string; line: string; children: ReactNode }) {
  return (
    <div className="bui-choice-group">
      <div className="bui-choice-heading">
        <span className="bui-choice-icon">{icon}</span>
        <div>
          <h2>{title}</h2>
          <p>{line}</p>
        </div>
      </div>
      {children}
    </div>
  );
}

/** The first-run view of the window "setup": welcome, a short tour, starting choices, and a way into the browser. */
export function SetupWindow() {
  const [step, set_step] = useState<SetupStep>('welcome');
  const [tour_index, set_tour_index] = useState(0);
  const [settings, set_settings] = useState<SettingsView | null>(null);
  const [appearance, set_appearance] = useState<ThemePreference>(theme_preference);
  const [imported, set_imported] = useState('');
  const [busy, set_busy] = useState(false);
  const [error, set_error] = useState('');

  useEffect(() => {
    apply_theme();
    bridge.get_browser_settings().then(set_settings, (failure: unknown) => {
      console.error('get_browser_settings failed:', failure);
      set_error(failure_message(failure, 'Could not load browser settings.'));
    });
  }, []);

  async function save_choice(choice: { engine?: string; startup?: string }): Promise<void> {
    if (settings === null) return;
    set_busy(true);
    set_error('');
    try {
      let current = settings;
      if (choice.engine !== undefined && choice.engine !== current.searchEngine) current = await bridge.set_search_engine(choice.engine);
      if (choice.startup !== undefined && choice.startup !== current.startup) current = await bridge.set_startup(choice.startup);
      set_settings(current);
    } catch (failure) {
      console.error('saving a setup choice failed:', failure);
      set_error(failure_message(failure, 'Could not save that setting.'));
    } finally {
      set_busy(false);
    }
  }

  function finish(): void {
    set_busy(true);
    set_error('');
    // On success the native side closes this window and shows the browser; busy stays set.
    bridge.complete_bui().catch((failure: unknown) => {
      console.error('complete_bui failed:', failure);
      set_error(failure_message(failure, 'Could not finish setup.'));
      set_busy(false);
    });
  }

  function import_bookmarks(): void {
    set_error('');
    bridge.pick_bookmarks_file().then(
      (added) => {
        if (added !== null && added !== undefined) set_imported(import_message(added));
      },
      (failure: unknown) => {
        console.error('pick_bookmarks_file failed:', failure);
        set_error(import_failure_message(failure));
      },
    );
  }

  function choose_appearance(value: ThemePreference): void {
    set_appearance(value);
    set_theme_preference(value);
  }

  const position = SETUP_STEPS.indexOf(step) + 1;
  const card = TOUR[tour_index]!;
  const last_card = tour_index === TOUR.length - 1;
  const native_disabled = settings === null || busy;

  return (
    <main className="bui-root">
      <header className="bui-header">
        <span className="bui-brand">
          <span className="bui-brand-mark"><Earth size={19} aria-hidden="true" /></span>
          Quorvane
        </span>
        <div className="bui-progress" aria-label={`Setup step ${position} of 4`} role="img">
          {SETUP_STEPS.map((name, index) => (
            <span key={name} className={class_names('bui-progress-dot', index < position && 'is-active')} />
          ))}
        </div>
        <button type="button" className="bui-skip" disabled={busy} onClick={finish}>Skip setup</button>
      </header>
      <section className="bui-content" aria-live="polite">
        {step === 'welcome' ? (
          <div className="bui-welcome">
            <div className="bui-orbit" aria-hidden="true">
              <Compass size={44} strokeWidth={1.35} />
              <span className="bui-orbit-spark"><Sparkles size={17} /></span>
            </div>
            <p className="bui-eyebrow">BASIC USER INITIALIZATION</p>
            <h1>A calmer way to<br />find your way around.</h1>
            <p className="bui-lede">
              A quick introduction to Quorvane, followed by a few choices to make this browser yours. You can change everything later in Settings.
            </p>
            <div className="bui-welcome-actions">
              <button type="button" className="bui-primary" onClick={() => set_step('tour')}>
                Let’s get oriented <ArrowRight size={17} aria-hidden="true" />
              </button>
              <span>About 2 minutes · You’re in control</span>
            </div>
          </div>
        ) : null}
        {step === 'tour' ? (
          <div className="bui-tour">
            <p className="bui-eyebrow">A QUICK TOUR</p>
            <div className="bui-tour-card">
              <span className="bui-tour-icon"><card.icon size={28} strokeWidth={1.7} aria-hidden="true" /></span>
              <p className="bui-tour-number">{card.eyebrow}</p>
              <h1>{card.title}</h1>
              <p className="bui-lede">{card.body}</p>
              <p className="bui-shortcut"><Keyboard size={16} aria-hidden="true" /> {card.hint}</p>
            </div>
            <div className="bui-tour-controls">
              <div className="bui-tour-pips" role="group" aria-label={`Tour ${tour_index + 1} of 3`}>
                {TOUR.map((entry, index) => (
                  <button key={entry.eyebrow} type="button" aria-label={`Show tour ${index + 1}`}
                    aria-current={index === tour_index ? 'step' : undefined} onClick={() => set_tour_index(index)} />
                ))}
              </div>
              <div className="bui-actions-inline">
                {tour_index > 0 ? (
                  <button type="button" className="bui-secondary" onClick={() => set_tour_index(tour_index - 1)}>
                    <ArrowLeft size={16} aria-hidden="true" /> Back
                  </button>
                ) : null}
                <button type="button" className="bui-primary"
                  onClick={() => (last_card ? set_step('essentials') : set_tour_index(tour_index + 1))}>
                  {last_card ? 'Make it yours ' : 'Next '}<ArrowRight size={17} aria-hidden="true" />
                </button>
              </div>
            </div>
          </div>
        ) : null}
        {step === 'essentials' ? (
          <div className="bui-essentials">
            <p className="bui-eyebrow">YOUR STARTING POINT</p>
            <h1>Make Quorvane feel like yours.</h1>
            <p className="bui-lede">These are just starting choices. Nothing here is permanent.</p>
            <ChoiceGroup icon={<Search size={17} aria-hidden="true" />} title="Search engine" line="Where should address-bar searches go?">
              <OptionRow label="Search engine" options={settings?.searchEngines ?? []} value={settings?.searchEngine}
                disabled={native_disabled} onChoose={(engine: string) => void save_choice({ engine })} />
            </ChoiceGroup>
            <ChoiceGroup icon={<Sparkles size={17} aria-hidden="true" />} title="When Quorvane opens" line="Pick what you see at startup.">
              <OptionRow label="Startup behavior" options={settings?.startupOptions ?? []} value={settings?.startup}
                disabled={native_disabled} onChoose={(startup: string) => void save_choice({ startup })} />
            </ChoiceGroup>
            <ChoiceGroup icon={<ShieldCheck size={17} aria-hidden="true" />} title="Appearance" line="Choose a look, or follow your system.">
              <OptionRow label="Appearance" options={APPEARANCE_CHOICES} value={appearance} disabled={false} onChoose={choose_appearance} />
            </ChoiceGroup>
            <div className="bui-import-row">
              <span className="bui-import-icon"><Download size={18} aria-hidden="true" /></span>
              <div className="bui-import-copy">
                <h2>Bring your bookmarks along</h2>
                <p>{imported || 'Optionally import bookmarks from another browser.'}</p>
              </div>
              <button type="button" className="bui-secondary" onClick={import_bookmarks}>
                <Bookmark size={15} aria-hidden="true" /> Import
              </button>
            </div>
            <p className="bui-default-note">
              Want Quorvane as your default browser? You can choose it in your operating system’s browser settings.
            </p>
            <div className="bui-footer-actions">
              <button type="button" className="bui-secondary" onClick={() => set_step('tour')}>
                <ArrowLeft size={16} aria-hidden="true" /> Back
              </button>
              <button type="button" className="bui-primary" onClick={() => set_step('ready')}>
                Continue <ArrowRight size={17} aria-hidden="true" />
              </button>
            </div>
          </div>
        ) : null}
        {step === 'ready' ? (
          <div className="bui-ready">
            <span className="bui-ready-icon"><Check size={31} aria-hidden="true" /></span>
            <p className="bui-eyebrow">ALL SET</p>
            <h1>Your next stop is yours to choose.</h1>
            <p className="bui-lede">
              Start with a search, open a favorite site, or explore your new tab page. You can revisit every choice in Settings whenever you like.
            </p>
            <p className="bui-ready-tip"><Earth size={18} aria-hidden="true" /> Tip: type a question or web address in the bar at the top.</p>
            <div className="bui-footer-actions">
              <button type="button" className="bui-secondary" onClick={() => set_step('essentials')}>
                <ArrowLeft size={16} aria-hidden="true" /> Back
              </button>
              <button type="button" className="bui-primary" disabled={busy} onClick={finish}>
                Open Quorvane <ArrowRight size={17} aria-hidden="true" />
              </button>
            </div>
          </div>
        ) : null}
        {error ? <p className="bui-error" role="alert">{error}</p> : null}
      </section>
      <footer className="bui-bottom">
        <span>Made for curious minds.</span>
        <span>Quorvane · BUI</span>
      </footer>
    </main>
  );
}
