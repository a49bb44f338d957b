import { Bell, Camera, Clipboard, MapPin, Mic, ShieldQuestionMark, Timer, type LucideIcon } from 'lucide-react';
import type { PermissionAnswer, PermissionPromptView } from '../bridge/native_types';
import { Button } from '../components/Button';
import { prompt_context_text, prompt_icon_for, prompt_request_text, prompt_waiting_text, type PromptIconName } from './prompt_text';

const ICONS: Record<PromptIconName, LucideIcon> = {
  camera: Camera,
  mic: Mic,
  'map-pin': MapPin,
  bell: Bell,
  clipboard: Clipboard,
  timer: Timer,
  'shield-question-mark': ShieldQuestionMark,
};

export interface PermissionPromptProps {
  /** The window's waiting prompts in arrival order; the first is asked about. */
  prompts: PermissionPromptView[];
  on_answer(id: number, answer: PermissionAnswer): void;
}

/** The strip that asks about the first waiting permission request of the window. */
export function PermissionPrompt({ prompts, on_answer }: PermissionPromptProps) {
  const prompt = prompts[0];
  if (!prompt) return null;
  const Icon = ICONS[prompt_icon_for(prompt.kinds)];
  const context = prompt_context_text(prompt);
  const waiting = prompt_waiting_text(prompts.length - 1);
  return (
    <div className="permission-prompt" role="alertdialog" aria-label="Site permission request" data-no-drag="">
      <div className="permission-prompt-inner">
        <span className="permission-prompt-icon" aria-hidden="true">
          <Icon size={16} />
        </span>
        <div className="permission-prompt-text">
          <p className="permission-prompt-ask">
            <span className="permission-prompt-origin">{prompt.origin}</span> {prompt_request_text(prompt.phrases)}
          </p>
          {context ? <p className="permission-prompt-context">{context}</p> : null}
          {waiting ? <p className="permission-prompt-context">{waiting}</p> : null}
        </div>
        <div className="permission-prompt-actions">
          <Button variant="outline" type="button" onClick={() => on_answer(prompt.id, 'allow_once')}>Allow once</Button>
          <Button variant="outline" type="button" onClick={() => on_answer(prompt.id, 'block')}>Block</Button>
          <Button variant="solid" type="button" onClick={() => on_answer(prompt.id, 'allow')}>Allow</Button>
        </div>
      </div>
    </div>
  );
}
